#!/usr/bin/env bash
# Prints come out of a real slicer as designed: each 3MF is sliced by PrusaSlicer's command line
# with one extruder per body, and its G-code is read. The last layer must lie within one layer
# of the height morvex-text3d reports, every body's extruder must print, and the top layer must
# be printed by the extruder of the body that ends there (the letters, or their top layers).
# A colour glyph's layers are bodies of their own, each on its extruder.
#   prusa-slicer-prints.sh MORVEX_TEXT3D [COLOUR_FONTS_DIR]
set -euo pipefail
text3d=$1
logos=$(cd "$(dirname "$0")" && pwd)/logos
colour_fonts=${2:-}
command -v prusa-slicer >/dev/null || { echo "prusa-slicer is not installed (scripts/install-deps.sh --test)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen

layer=0.2
failed=0

# slice NAME EXTRUDERS TOP_EXTRUDER ARGS...: writes NAME.3mf, slices it, checks the G-code.
slice() {
    local name=$1 extruders=$2 top_tool=$3
    shift 3
    local summary
    if ! summary=$("$text3d" "$@" -o "$name.3mf" 2>&1); then
        echo "FAIL $name: morvex-text3d refused it: $summary"; failed=1; return
    fi
    # "NAME.3mf: T triangles, W x D x H mm, closed, ..."
    local designed
    designed=$(sed -nE 's/^[^:]*: [0-9]+ triangles, [0-9.]+ x [0-9.]+ x ([0-9.]+) mm,.*/\1/p' <<<"$summary")
    [[ -n $designed ]] || { echo "FAIL $name: no size in \"$summary\""; failed=1; return; }

    local nozzles=0.4 filaments=1.75 temperatures=210
    for ((i = 1; i < extruders; ++i)); do
        nozzles+=,0.4; filaments+=,1.75; temperatures+=,210
    done
    local info
    if ! info=$(prusa-slicer --info "$name.3mf" 2>&1) || ! grep -q 'manifold = yes' <<<"$info" ||
        grep -qE 'manifold = no|needed_repair = yes|open_edges = [1-9]' <<<"$info"; then
        echo "FAIL $name: prusa-slicer --info:"; grep -E 'manifold|repair|open_edges|parts|error' <<<"$info"; failed=1
    fi
    if ! prusa-slicer --export-gcode --output "$name.gcode" --layer-height $layer --first-layer-height $layer \
        --nozzle-diameter $nozzles --filament-diameter $filaments --temperature $temperatures \
        --first-layer-temperature $temperatures --skirts 0 "$name.3mf" >"$name.log" 2>&1; then
        echo "FAIL $name: prusa-slicer could not slice it"; tail -5 "$name.log"; failed=1; return
    fi

    # Layers (";Z:" after each layer change), the tool in use, and which tools extrude on which layer.
    local report
    report=$(awk -v designed="$designed" -v layer=$layer -v extruders="$extruders" -v top_tool="$top_tool" '
        BEGIN { tool = 0 }
        /^;Z:/ { z = substr($0, 4) + 0; if (z > top) top = z; next }
        /^T[0-9]+/ { tool = substr($1, 2) + 0; next }
        /^G1 / && / E[0-9.]+/ && !/ E-/ {
            for (i = 2; i <= NF; ++i) if ($i ~ /^E/ && substr($i, 2) + 0 > 0) { used[tool] = 1; at[z, tool] = 1 }
        }
        END {
            ok = 1
            if (top < designed - layer - 1e-6 || top > designed + layer + 1e-6) {
                printf "top layer at %.2f mm, designed %.2f mm; ", top, designed; ok = 0
            }
            for (t = 0; t < extruders; ++t) if (!used[t]) { printf "extruder T%d prints nothing; ", t; ok = 0 }
            if (!at[top, top_tool]) { printf "the top layer is not printed by T%d; ", top_tool; ok = 0 }
            printf "top %.2f mm of %.2f designed", top, designed
            for (t = 0; t < extruders; ++t) if (used[t]) printf ", T%d prints", t
            exit ok ? 0 : 1
        }' "$name.gcode")
    if [[ $? -ne 0 ]] || grep -q 'designed; \|nothing; \|not printed' <<<"$report"; then
        echo "FAIL $name: $report"; failed=1
    else
        echo "ok   $name: $report"
    fi
}

set +e
slice embossed 2 1 "Ada Lovelace" --plate rounded --emboss 1.5
slice color-layers 3 2 "Ada Lovelace" --plate rounded --color-layers 2 --layer-height $layer
slice layers-alone 2 1 "Ada" --color-layers 2 --layer-height $layer
slice arc-on-disc 2 1 "IIIII" --plate circle --arc -40 --emboss 1
slice keyring 2 1 "Key" --plate rounded --hole 4 --emboss 1
slice stencil 1 0 "OBA8" --plate rounded --stencil --hole 5
slice fitted 2 1 "Ada Lovelace" --plate rounded --emboss 1.5 --fit 60x20 --hole 4
slice cylinder 1 0 "Ada" --cylinder 30
slice cylinder-tube 2 0 "Ada Lovelace" --cylinder 40 --plate rect --plate-thickness 1.6
slice cylinder-layers 3 0 "Mug" --cylinder 80 --plate rect --color-layers 2 --layer-height $layer
slice cylinder-engraved 1 0 "Ada" --cylinder 30 --plate rect --engrave 1
slice logo-plate 4 1 "Ada" --plate rounded --emboss 1 --logo "$logos/two-colours.svg"
slice logo-on-cylinder 4 0 "Ada" --cylinder 40 --plate rect --logo "$logos/two-colours.svg"
if [[ -n $colour_fonts ]]; then
    # The colour test fonts (tests/support/make-colour-fonts.py) beside the installed ones.
    cat >fonts.conf <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$colour_fonts</dir>
</fontconfig>
EOF
    # "A" in the text's colour (T0), then a square (T1) under a diamond (T2); all end on top.
    FONTCONFIG_FILE=$work/fonts.conf slice colour-glyph 3 2 $'A\ue000' --font "Morvex Colour Layers"
fi
exit $failed
