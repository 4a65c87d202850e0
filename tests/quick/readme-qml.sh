#!/usr/bin/env bash
# Runs the README's QML as a newcomer does: the block saved to a file as it stands and started
# with Qt's qml tool, "import Morvex" found in the build tree. It passes when the document loads
# and keeps running without a warning (a syntax error, an undefined id, a refused value, a
# module that cannot draw all warn) and, a few seconds in, both of its 3D texts show: coloured
# pixels where the README puts the TextView3D (the window's left half) and the View3D (its
# right half), and a click in the View3D prints a character's index. Runs under the display
# helper.
#   readme-qml.sh README QML_IMPORT_DIR QML_TOOL
set -euo pipefail
readme=${1:?usage: readme-qml.sh README QML_IMPORT_DIR QML_TOOL}
import_dir=${2:?usage: readme-qml.sh README QML_IMPORT_DIR QML_TOOL}
qml=${3:?usage: readme-qml.sh README QML_IMPORT_DIR QML_TOOL}
[ -x "$qml" ] || { echo "readme-qml: Qt's qml tool ($qml) is missing: scripts/install-deps.sh --test installs qml-qt6" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "readme-qml: no X display: run it through scripts/with-display.sh" >&2; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

blocks=$(grep -c '^```qml$' "$readme" || true)
[ "$blocks" -eq 1 ] || { echo "readme-qml: expected one QML block in $readme, found $blocks" >&2; exit 1; }
awk '/^```qml$/ { on = 1; next } /^```$/ { on = 0 } on' "$readme" >"$work/readme.qml"

# Every message with its type and category, so that warnings stand out from console.log.
QT_MESSAGE_PATTERN='%{type} %{category}: %{message}' QML_IMPORT_PATH="$import_dir" \
    "$qml" "$work/readme.qml" >"$work/log" 2>&1 &
pid=$!

# Coloured (saturated) pixels in a part of the screen; the window opens at the top left.
coloured() {
    convert "$work/shot.png" -crop "$1" +repage -colorspace HSL -channel G -separate +channel -threshold 25% \
        -format '%[fx:round(mean*w*h)]' info:
}
drawn=false
for _ in $(seq 40); do
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || break
    import -window root "$work/shot.png" 2>/dev/null || continue
    left=$(coloured 320x280+0+20)
    right=$(coloured 330x280+330+20)
    if [ "$left" -gt 1000 ] && [ "$right" -gt 1000 ]; then
        drawn=true
        break
    fi
done

# A click in the View3D (the window's right half) runs the block's pick handler, which prints
# the index of the letter clicked, or -1.
clicked=false
if [ "$drawn" = true ]; then
    xdotool mousemove 495 160 click 1
    for _ in $(seq 20); do
        sleep 0.25
        if grep -q -E '^debug qml: -?[0-9]+$' "$work/log"; then
            clicked=true
            break
        fi
    done
fi

status=0
if ! kill -0 "$pid" 2>/dev/null; then
    echo "readme-qml: the qml tool ended: the README's QML does not run" >&2
    status=1
elif [ "$drawn" != true ]; then
    echo "readme-qml: the README's QML shows no 3D text (coloured pixels: ${left:-?} left, ${right:-?} right)" >&2
    status=1
elif [ "$clicked" != true ]; then
    echo "readme-qml: a click in the View3D printed no character index" >&2
    status=1
fi
# The environment's own notices are no fault of the document.
if grep -E '^(warning|critical|fatal) ' "$work/log" | grep -v -E 'XDG_RUNTIME_DIR' >&2; then
    echo "readme-qml: the README's QML logs warnings (above)" >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "--- the block, as run:" >&2
    cat -n "$work/readme.qml" >&2
    echo "--- all it logged:" >&2
    cat "$work/log" >&2
fi
exit "$status"
