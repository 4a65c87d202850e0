#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. a normal build and its tests,
#   2. a build with AddressSanitizer and UndefinedBehaviorSanitizer and the same tests,
#   3. the fuzzers, saved state and text to mesh, each for a bounded time
#      (MORVEX_FUZZ_SECONDS each, default 60; see fuzz/run.sh),
#   4. the installed package: the example built against it and started (test-package.sh).
# Tests run in parallel; those that render start an X server of their own
# (scripts/with-display.sh), so no display is needed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh --test

run_tests() {
    local dir=$1
    ctest --test-dir "$dir" --output-on-failure --timeout 300 --parallel "$(nproc)"
}

echo "== normal build"
bash scripts/build.sh build -DBUILD_TESTING=ON
run_tests build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
# Unoptimised with debug information: quicker to build, and reports name their lines.
bash scripts/build.sh build-asan -DBUILD_TESTING=ON -DMORVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside the system's font and GL libraries are theirs, not ours.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
run_tests build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

if [ -x fuzz/run.sh ]; then
    echo "== fuzzing the saved-state reader and text to mesh for ${MORVEX_FUZZ_SECONDS:-60} s each"
    bash fuzz/run.sh "${MORVEX_FUZZ_SECONDS:-60}"
fi
echo "== the installed package"
bash scripts/test-package.sh build

echo "== all tests passed"
