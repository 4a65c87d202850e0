#!/usr/bin/env bash
# Builds the fuzzers into build-fuzz/ (only the two libraries they test and the fuzzers, not the
# project) and runs them side by side, each for SECONDS (default 60) on a copy of its corpus,
# every input of which is tried first:
#   saved_state_fuzzer  on fuzz/corpus/       (seeds made from the record)
#   text_mesh_fuzzer    on fuzz/text-corpus/  (seeds, and every input that ever failed)
# A failing input (crash, sanitizer report, a text over its CPU budget, timeout, memory
# limit) is kept in build-fuzz/artifacts/ and copied into the fuzzer's corpus directory, to be
# committed with its fix so that it is tried on every later run. Exits non-zero when a fuzzer fails.
#   fuzz/run.sh [SECONDS] [FUZZER...]
# Slow texts are caught by the text fuzzer itself: each input may cost CPU time in proportion
# to its length and to the meshes it makes (text_mesh_fuzzer.cpp), a limit that other work on
# the machine does not move and that is far tighter than a wall clock for short texts (2,000
# marks on one letter get 0.4 s). MORVEX_TEXT_FUZZ_TIMEOUT is libFuzzer's wall-clock limit per
# input, the backstop for a build that never returns. Default 120 s: an input holds at most
# 2,048 pieces of text (-max_len) with 256 different units (TextFuzzInput.h), so most honest
# inputs take a second or two of CPU under the sanitizers; but letters that join make a merged
# solid per word or per part of a long run, which only alike words and parts share, and a
# bevelled run of 2,048 different joined Arabic letters takes about 19 s of CPU (a quarter of
# its budget). An input over its budget is built a second time, and a busy 2-core machine may
# give it half a core: the limit leaves room for both, so that the budget judges slowness.
# MORVEX_TEXT_FUZZ_COST=1 prints every input's CPU time and how much of its budget it used.
set -euo pipefail
seconds=${1:-60}
shift || true
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(saved_state_fuzzer text_mesh_fuzzer)
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Paths inside the checkout are hashed relative to it, so a clone in another folder reuses
    # what an earlier build compiled.
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
cmake -S "$root" -B "$build" -DMORVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${fuzzers[@]}" -- --no-print-directory
# MORVEX_FUZZ_BUILD_ONLY=1: build them, run nothing (scripts/test.sh builds them beside other work).
[ -z "${MORVEX_FUZZ_BUILD_ONLY:-}" ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
# Allocations that font and system libraries keep for the life of the process.
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run_fuzzer NAME CORPUS_DIR LIBFUZZER_OPTIONS...
run_fuzzer() {
    local name=$1 corpus=$2
    shift 2
    local log="$work/$name.log" copy="$work/$name-corpus" artifacts="$build/artifacts/$name-"
    cp -r "$corpus" "$copy"
    local status=0 start elapsed
    start=$(date +%s)
    "$build/fuzz/$name" "$copy" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$@" >"$log" 2>&1 || status=$?
    elapsed=$(( $(date +%s) - start ))
    local executions rate
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        local input
        input=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
        if [ -n "$input" ] && [ -f "$input" ]; then
            local base kept
            base=$(basename "$input")
            kept="$corpus/found-${base#"$name-"}"
            cp "$input" "$kept"
            echo "$name: the failing input is kept as $kept (commit it with the fix)" >&2
        fi
        echo "$name: FAILED (exit $status) after ${elapsed} s; inputs in $build/artifacts/" >&2
        return "$status"
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
    echo "$name: ${executions:-?} executions in ${elapsed} s (${rate:-?} exec/s), corpus $(ls "$copy" | wc -l) inputs, no failure"
}

# The fuzzers run side by side, one per core, each for SECONDS.
failed=0
pids=()
for fuzzer in "${fuzzers[@]}"; do
    case "$fuzzer" in
    saved_state_fuzzer) run_fuzzer saved_state_fuzzer "$root/fuzz/corpus" -max_len=4096 & pids+=($!) ;;
    text_mesh_fuzzer)
        run_fuzzer text_mesh_fuzzer "$root/fuzz/text-corpus" -max_len=4100 \
            -timeout="${MORVEX_TEXT_FUZZ_TIMEOUT:-120}" -rss_limit_mb=2048 & pids+=($!) ;;
    *) echo "fuzz/run.sh: no fuzzer named $fuzzer" >&2; failed=1 ;;
    esac
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit "$failed"
