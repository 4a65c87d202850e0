#!/usr/bin/env bash
# The demo animating (all four motion boxes checked) against two yardsticks, in one run under
# one Xvfb (Mesa llvmpipe), taking turns so that the machine's load falls on all alike:
#   bare    a Qt program that clears, resolves and reads back a whole 313 x 265 4x
#           multisampled framebuffer every 100 ms (bench/bare-fbo)
#   qt3d    the same two lines as Qt 3D extruded text, animated the same way (bench/qt3d-peer)
#   base    optionally, the demo of another build (an earlier commit) taking its turn too
# Prints each program's CPU (percent of one core, median of the rounds) and peak memory, the
# demo idle, and the ratios.
#   bench/compare-cpu.sh [BUILD_DIR] [SECONDS_PER_TURN] [ROUNDS] [BASELINE_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-20}
rounds=${3:-3}
baseline=${4:-}
demo=$build/bin/morvex-demo
bare=$build/bench/bare-fbo/morvex-bench-bare-fbo
peer=$build/bench/qt3d-peer/morvex-bench-qt3d-peer
for exe in "$demo" "$bare"; do
    [ -x "$exe" ] || { echo "compare-cpu: $exe not built" >&2; exit 1; }
done
[ -x "$peer" ] || { echo "compare-cpu: $peer not built (needs qt6-3d-dev)" >&2; peer=; }

# On a display of its own (MORVEX_XVFB is set there), even where a desktop is at hand.
if [ -z "${MORVEX_XVFB:-}" ]; then
    exec bash "$root/scripts/with-display.sh" "$0" "$build" "$seconds" "$rounds" "$baseline"
fi

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Percent of one core the process spends over $seconds.
cpu_of() {
    local pid=$1 before after
    before=$(ticks "$pid")
    sleep "$seconds"
    after=$(ticks "$pid")
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
peak_of() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{v[NR] = $1} END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A cpu peak
cpu[demo]= cpu[idle]= cpu[bare]= cpu[qt3d]= cpu[base]= cpu[baseidle]=
run_demo() {
    local name=$1 exe=$2
    "$exe" &
    local pid=$!
    local win
    win=$(xdotool search --sync --name "Morvex ActiveX Demo" | head -n 1)
    sleep 2
    cpu[${name/demo/}idle]+=" $(cpu_of $pid)"
    # The check boxes' indicators, from the window design (client pixels).
    for x in 14 86 158 230; do
        xdotool mousemove --window "$win" "$x" 310 click 1
        sleep 0.2
    done
    xdotool mousemove --window "$win" 200 200
    sleep 2
    cpu[$name]+=" $(cpu_of $pid)"
    peak[$name]=$(peak_of $pid)
    kill $pid; wait $pid 2>/dev/null || true
}
run_other() {
    local name=$1 exe=$2
    "$exe" &
    local pid=$!
    sleep 3
    cpu[$name]+=" $(cpu_of $pid)"
    peak[$name]=$(peak_of $pid)
    kill $pid; wait $pid 2>/dev/null || true
}

for ((r = 1; r <= rounds; ++r)); do
    run_demo demo "$demo"
    [ -n "$baseline" ] && run_demo base "$baseline/bin/morvex-demo"
    run_other bare "$bare"
    [ -n "$peer" ] && run_other qt3d "$peer"
    echo "round $r: demo${cpu[demo]##* } idle${cpu[idle]##* } base${cpu[base]##* } bare${cpu[bare]##* }" \
         "qt3d${cpu[qt3d]##* }" >&2
done

demo_cpu=$(echo "${cpu[demo]}" | median)
bare_cpu=$(echo "${cpu[bare]}" | median)
echo "demo animating:  $demo_cpu % of one core (rounds:${cpu[demo]}), peak ${peak[demo]} MB"
echo "demo idle:       $(echo "${cpu[idle]}" | median) % (rounds:${cpu[idle]})"
echo "bare 4x FBO:     $bare_cpu % (rounds:${cpu[bare]}), peak ${peak[bare]} MB"
awk -v a="$demo_cpu" -v b="$bare_cpu" 'BEGIN { printf "demo / bare:     %.2f\n", a / b }'
if [ -n "$baseline" ]; then
    base_cpu=$(echo "${cpu[base]}" | median)
    echo "baseline demo:   $base_cpu % (rounds:${cpu[base]}), idle $(echo "${cpu[baseidle]}" | median) %, peak ${peak[base]} MB"
    awk -v a="$base_cpu" -v b="$bare_cpu" 'BEGIN { printf "baseline / bare: %.2f\n", a / b }'
fi
if [ -n "$peer" ]; then
    qt3d_cpu=$(echo "${cpu[qt3d]}" | median)
    echo "Qt 3D peer:      $qt3d_cpu % (rounds:${cpu[qt3d]}), peak ${peak[qt3d]} MB"
    awk -v a="$demo_cpu" -v b="$qt3d_cpu" 'BEGIN { printf "demo / Qt 3D:    %.2f\n", a / b }'
fi
