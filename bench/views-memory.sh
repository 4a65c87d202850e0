#!/usr/bin/env bash
# Resident memory of 1, 4 and 8 views of the design text in one window, each count in a fresh
# process under Xvfb, and what each view beyond the first adds.
#   bench/views-memory.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
exe=$build/bench/widget/morvex-bench-views-memory
[ -x "$exe" ] || { echo "views-memory: $exe not built" >&2; exit 1; }
# Eight views in rows of four need more than the default screen.
on_display() { bash "$root/scripts/with-display.sh" --screen 1600x1200x24 "$@"; }
declare -A rss
for n in 1 4 8; do
    line=$(on_display "$exe" "$n" 2>/dev/null | grep '^views')
    echo "$line"
    rss[$n]=$(echo "$line" | awk '{print $4}')
done
awk -v a="${rss[1]}" -v b="${rss[4]}" -v c="${rss[8]}" \
    'BEGIN { printf "each extra view: %.2f MB (1 -> 4), %.2f MB (1 -> 8)\n", (b - a) / 3, (c - a) / 7 }'
