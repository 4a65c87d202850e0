#!/usr/bin/env bash
# Installs what is missing, builds, and runs the benchmarks: building the design text's mesh,
# one frame of the view (under a virtual X display, Mesa's llvmpipe), and the whole demo's CPU
# and memory use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" >/dev/null

on_display() { bash "$root/scripts/with-display.sh" "$@"; }
args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
echo "== mesh of \"Morvex\" CR \"ActiveX\""
QT_QPA_PLATFORM=offscreen "$root/build/bench/geometry/morvex-bench-geometry" "${args[@]}"
echo "== one frame of the view at 313 x 265"
LP_NUM_THREADS=${LP_NUM_THREADS:-0} on_display "$root/build/bench/widget/morvex-bench-view" "${args[@]}"
echo "== the whole demo"
bash "$root/bench/measure-demo.sh" "$root/build" 30
