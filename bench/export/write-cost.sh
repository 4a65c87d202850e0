#!/usr/bin/env bash
# What morvex-text3d spends writing a 2,000-character paragraph to STL beyond what it spends on
# one letter (process start, fonts), against what a Morvex::Text build of the same paragraph
# costs beyond one letter in a process of its own (morvex-build-once): CPU (user + system) and
# wall, medians of N runs each. The goal: the first at most 2.5 times the second.
#   bench/export/write-cost.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: write-cost.sh BUILD_DIR [RUNS]}
runs=${2:-7}
text3d="$build/bin/morvex-text3d"
once=$(find "$build" -name morvex-build-once -type f -perm -u+x | head -1)
[ -x "$text3d" ] && [ -n "$once" ] || { echo "build morvex-text3d and morvex-build-once first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# The paragraph of the print bench: 2,000 characters in lines of about 80.
paragraph=$(python3 -c '
words = "Sphinx of black quartz, judge my vow; the quick brown fox jumps over the lazy dog 0123456789. "
t = ""
while len(t) < 2000:
    t += "\\n" if len(t) % 80 == 79 else words[len(t) % len(words)]
print(t, end="")')

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# cost COLUMN COMMAND...: the median over the runs of CPU seconds (column 1) or wall (column 2).
measure() {
    for _ in $(seq "$runs"); do
        /usr/bin/time -f "%U %S %e" -o "$work/t" "$@" >/dev/null 2>&1
        awk '{printf "%.3f %.3f\n", $1 + $2, $3}' "$work/t"
    done >"$work/runs"
}
cpu() { awk '{print $1}' "$work/runs" | median; }
wall() { awk '{print $2}' "$work/runs" | median; }

measure "$text3d" "$paragraph" --font Lato --weight 900 -o "$work/p.stl" --force
write_cpu=$(cpu); write_wall=$(wall)
measure "$text3d" A --font Lato --weight 900 -o "$work/a.stl" --force
letter_cpu=$(cpu); letter_wall=$(wall)
measure "$once" "$paragraph"
build_cpu=$(cpu); build_wall=$(wall)
measure "$once" A
build_letter_cpu=$(cpu); build_letter_wall=$(wall)

beyond_cpu=$(echo "$write_cpu - $letter_cpu" | bc)
beyond_wall=$(echo "$write_wall - $letter_wall" | bc)
build_only_cpu=$(echo "$build_cpu - $build_letter_cpu" | bc)
build_only_wall=$(echo "$build_wall - $build_letter_wall" | bc)
echo "morvex-text3d paragraph: ${write_cpu} s CPU, ${write_wall} s wall; one letter: ${letter_cpu} s CPU, ${letter_wall} s wall"
echo "Morvex::Text build, own process, paragraph: ${build_cpu} s CPU, ${build_wall} s wall; one letter: ${build_letter_cpu} s CPU, ${build_letter_wall} s wall"
echo "beyond one letter: writing ${beyond_cpu} s CPU against the build's ${build_only_cpu} s: $(echo "scale=2; $beyond_cpu / $build_only_cpu" | bc)"
echo "beyond one letter: writing ${beyond_wall} s wall against the build's ${build_only_wall} s: $(echo "scale=2; $beyond_wall / $build_only_wall" | bc)"
