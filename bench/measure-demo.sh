#!/usr/bin/env bash
# Measures the whole demo process under Xvfb (Mesa llvmpipe): CPU use idle and with all four
# motion boxes checked, and peak memory.
#   bench/measure-demo.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
exe=$build/bin/morvex-demo
[ -x "$exe" ] || { echo "measure-demo: $exe not built" >&2; exit 1; }

# On a display of its own (MORVEX_XVFB is set there), even where a desktop is at hand.
if [ -z "${MORVEX_XVFB:-}" ]; then
    exec bash "$root/scripts/with-display.sh" "$0" "$build" "$seconds"
fi

"$exe" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(xdotool search --sync --name "Morvex ActiveX Demo" | head -n 1)
sleep 2

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
measure() {
    local before after
    before=$(ticks)
    sleep "$seconds"
    after=$(ticks)
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

idle=$(measure)
# The check boxes' indicators, from the window design (client pixels).
for x in 14 86 158 230; do
    xdotool mousemove --window "$win" "$x" 310 click 1
    sleep 0.2
done
xdotool mousemove --window "$win" 200 200
sleep 1
moving=$(measure)
peak=$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")

echo "idle CPU:            $idle % of one core over $seconds s"
echo "all boxes checked:   $moving % of one core over $seconds s"
echo "peak memory (VmHWM): $peak MB"
