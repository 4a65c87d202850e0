#!/usr/bin/env bash
# Every installed font family through the mesh checks the tests and the text fuzzer use: a mixed
# text in the family and a sample of its own characters, flat and with four bevels, each glyph
# solid closed, wound outward, its back on the text's back plane and its front at the depth
# asked, and no glyph that cannot be made. Prints the failures and "N families: P passed, F
# failed"; exits 1 when a family fails.
#   bench/font-sweep.sh [BUILD_DIR] [-- SWEEP_ARGS...]     (morvex-font-sweep --help)
#   scripts/with-desktop-fonts.sh DIR bench/font-sweep.sh [BUILD_DIR]   with a desktop's fonts too
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
cmake --build "$build" --parallel 2 --target morvex-font-sweep -- --no-print-directory >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bench/geometry/morvex-font-sweep" "$@"
