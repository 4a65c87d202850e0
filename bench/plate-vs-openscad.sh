#!/usr/bin/env bash
# One name plate ("Morvex", rounded plate, letters embossed) to STL: the whole morvex-text3d
# command against OpenSCAD's text() + linear_extrude + a plate union() for the same plate,
# side by side, median wall time of N runs each. Installs OpenSCAD (Debian) when it is missing.
#   bench/plate-vs-openscad.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: plate-vs-openscad.sh BUILD_DIR [RUNS]}
runs=${2:-5}
text3d="$build/bin/morvex-text3d"
if ! command -v openscad >/dev/null; then
    [ "$(id -u)" -eq 0 ] || { echo "openscad is missing; run as root to install it" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends openscad >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
wall() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

# Ours: capitals 10 mm, 3 mm margin, 2 mm plate, letters 3 mm high.
line=$("$text3d" Morvex -o "$work/m.stl" --font Lato --weight 900 --plate rounded --margin 3 \
    --plate-thickness 2 --emboss 3 --force)
echo "morvex-text3d: $line"
size=$(sed -E 's/.*triangles, ([0-9.]+) x ([0-9.]+) x.*/\1 \2/' <<<"$line")
read -r w h <<<"$size"
cat >"$work/plate.scad" <<SCAD
\$fn = 48;
union() {
    translate([3, 3, 2]) linear_extrude(height = 3)
        text("Morvex", size = 10 / 0.72, font = "Lato:style=Black");
    translate([3, 3, 0]) linear_extrude(height = 2)
        offset(r = 3) square([$w - 6, $h - 6]);
}
SCAD
ours=$(for _ in $(seq "$runs"); do wall "$text3d" Morvex -o "$work/m.stl" --font Lato --weight 900 --plate rounded \
    --margin 3 --plate-thickness 2 --emboss 3 --force; done | median)
theirs=$(for _ in $(seq "$runs"); do wall openscad -o "$work/o.stl" "$work/plate.scad"; done | median)
echo "median wall time of $runs runs: morvex-text3d ${ours} s, OpenSCAD ${theirs} s, ratio $(echo "scale=3; $ours / $theirs" | bc)"
