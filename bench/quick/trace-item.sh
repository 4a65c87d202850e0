#!/usr/bin/env bash
# Traces the OpenGL calls of a window with a turning TextView3D (TurningItem.qml, under Qt's
# qml tool, on a display of its own) with apitrace, and counts the calls that move pixels
# between the CPU and the GPU: read-backs (glReadPixels, glGetTexImage) and texture uploads
# (glTexImage2D, glTexSubImage2D), against the frames drawn.
#   bench/quick/trace-item.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
qml=${MORVEX_QML_TOOL:-/usr/lib/qt6/bin/qml}
command -v apitrace >/dev/null || { echo "trace-item: apitrace is missing (scripts/install-deps.sh --test installs it)" >&2; exit 1; }
[ -x "$qml" ] || { echo "trace-item: $qml is missing (apt-get install qml-qt6 / qt6-declarative-dev-tools)" >&2; exit 1; }
[ -d "$build/qml/Morvex" ] || { echo "trace-item: $build/qml/Morvex not built (target morvex_quick)" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/morvex-trace.XXXXXX")
trap 'rm -rf "$dir"' EXIT
# Qt Quick's OpenGL backend; the threaded render loop, as a program gets by default here.
QSG_RHI_BACKEND=opengl bash "$root/scripts/with-display.sh" \
    apitrace trace --api gl -o "$dir/item.trace" "$qml" -I "$build/qml" "$here/TurningItem.qml" 2>"$dir/log" || {
    cat "$dir/log" >&2
    exit 1
}
grep -o 'frames drawn: [0-9]*' "$dir/log" || { cat "$dir/log" >&2; exit 1; }
apitrace dump --color=never "$dir/item.trace" >"$dir/dump"
echo "swap buffers: $(grep -cE 'glXSwapBuffers|eglSwapBuffers' "$dir/dump" || true)"
for call in glReadPixels glGetTexImage glTexSubImage2D glTexImage2D glBlitFramebuffer; do
    printf '%-17s %d\n' "$call" "$(grep -c "^[0-9]* $call(" "$dir/dump" || true)"
done
