#!/usr/bin/env bash
# A batch of 1,000 short names to 3MF with rounded plates: wall time on every core against one
# thread (--jobs 1). Goal: at most 0.6 of the one-thread time on two cores.
#   bench/batch-threads.sh BUILD_DIR [NAMES]
set -euo pipefail
build=${1:?usage: batch-threads.sh BUILD_DIR [NAMES]}
count=${2:-1000}
text3d="$build/bin/morvex-text3d"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
names=(Anna Bo Cyril Dana Emil Fay Gus Hana Ivo Jan Kim Lea Max Nia Oto Pia Quin Rui Sam Tea)
for i in $(seq "$count"); do echo "${names[i % ${#names[@]}]} $i"; done >"$work/names.txt"

run() {
    rm -rf "$work/out" && mkdir "$work/out"
    local s e
    s=$(date +%s.%N)
    "$text3d" --batch "$work/names.txt" -o "$work/out/{n}-{text}.3mf" --plate rounded "$@" >"$work/log" 2>&1 || true
    e=$(date +%s.%N)
    echo "$e - $s" | bc
}
one=$(run --jobs 1)
all=$(run)
echo "$(tail -1 "$work/log")"
echo "$count names to 3MF with plates: one thread ${one} s, every core ($(nproc)) ${all} s, ratio $(echo "scale=3; $all / $one" | bc)"
