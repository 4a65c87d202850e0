#!/usr/bin/env bash
# Builds the saved-state fuzzer into build-fuzz/ and runs it for SECONDS (default 60) on a
# copy of the seed corpus in a temporary directory. Crash inputs are kept in
# build-fuzz/artifacts/. Exits non-zero when the fuzzer finds a crash.
#   fuzz/run.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -DMORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build "$build" --parallel 2 --target saved_state_fuzzer -- --no-print-directory

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
mkdir -p "$build/artifacts"

status=0
start=$(date +%s)
"$build/fuzz/saved_state_fuzzer" "$work/corpus" -max_total_time="$seconds" -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/" >"$work/log" 2>&1 || status=$?
elapsed=$(( $(date +%s) - start ))

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/log"
    echo "saved_state_fuzzer: FAILED (exit $status) after ${elapsed} s; inputs in $build/artifacts/" >&2
    exit "$status"
fi
grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -n 1 || true
echo "saved_state_fuzzer: ${executions:-?} executions in ${elapsed} s (${rate:-?} exec/s), corpus $(ls "$work/corpus" | wc -l) inputs, no crash"
