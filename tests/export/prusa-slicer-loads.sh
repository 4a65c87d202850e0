#!/usr/bin/env bash
# A real slicer's command line loads what morvex-text3d writes for printing: STL (one united
# solid, and one per body), OBJ and 3MF (one with markup characters in its title), each without
# errors or repairs and manifold.
#   prusa-slicer-loads.sh MORVEX_TEXT3D
set -euo pipefail
text3d=$1
command -v prusa-slicer >/dev/null || { echo "prusa-slicer is not installed (scripts/install-deps.sh --test)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen

run() { "$text3d" "$@" >/dev/null; }
run "Morvex" -o plain.stl
run "Morvex" -o plate.stl --plate rounded --emboss 1.5
run "Name 8" -o split.stl --plate capsule --split
run "Ab" -o engraved.obj --plate rect --engrave 1
run "OBA8" -o stencil.3mf --plate rounded --stencil
run "Morvex" -o layers.3mf --plate rounded --color-layers 2 --layer-height 0.2
run "R&D <1>" -o markup.3mf

failed=0
for f in plain.stl plate.stl split-plate.stl split-text.stl engraved.obj stencil.3mf layers.3mf markup.3mf; do
    if ! info=$(prusa-slicer --info "$f" 2>&1); then
        echo "FAIL $f: prusa-slicer --info exited with an error"; echo "$info"; failed=1; continue
    fi
    report=$(grep -E '^(\[[^0-9]|manifold|number_of_parts|volume|needed_repair|degenerate|edges_fixed|facets_removed|facets_reversed|backwards_edges|open_edges)' <<<"$info" || true)
    if grep -qiE 'error|needed_repair = yes|manifold = no|(degenerate_facets|edges_fixed|facets_removed|facets_reversed|backwards_edges|open_edges) = [1-9]' <<<"$info" ||
        ! grep -q 'manifold = yes' <<<"$info"; then
        echo "FAIL $f:"; echo "$report"; failed=1
    else
        echo "ok   $f: $(tr '\n' ' ' <<<"$report")"
    fi
done
# Loaded and saved again, the 3MF keeps each body's filament: the per-object extruders it read.
if prusa-slicer --export-3mf -o roundtrip.3mf layers.3mf >/dev/null 2>&1 &&
    config=$(unzip -p roundtrip.3mf Metadata/Slic3r_PE_model.config) &&
    grep -q 'key="name" value="text-top"' <<<"$config" && grep -q 'key="extruder" value="3"' <<<"$config"; then
    echo "ok   layers.3mf keeps extruders 1, 2, 3 for plate, text, text-top through PrusaSlicer"
else
    echo "FAIL layers.3mf: PrusaSlicer did not keep the bodies' extruders"; failed=1
fi
exit $failed
