#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests. With no stage named it runs them all
# (what .ci/run does):
#   --normal      a normal build (build/) and every test, on this machine's fonts
#   --sanitizers  a build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#                 and every test, with the fonts of a typical desktop added (Noto core, extra and
#                 CJK, Liberation, TeX Gyre: with-desktop-fonts.sh), so that no test counts on a
#                 font being missing; with --normal every test thus runs once without them too
#   --fuzz        the fuzzers, saved state and text to mesh, side by side for a bounded time
#                 (MORVEX_FUZZ_SECONDS, default 60; see fuzz/run.sh)
#   --package     the installed package: the examples built against it and started
#                 (test-package.sh; builds build/ first)
# and, asked for by name only (not in the default run, to keep it short):
#   --desktop-fonts  every test of the normal build with the desktop's fonts added
#   --threads     a build with ThreadSanitizer (build-tsan/) of the view's libraries and the
#                 tests of its threads (render thread, background builds), run under it
# and, for developers, in place of --normal:
#   --quick       the normal build and only the tests labelled "unit" (no display, quick)
# Stages combine (--quick --fuzz). The builds use every core; stages that leave cores idle run
# beside others, at a lower priority: the package check beside the normal build's tests, the
# fuzzers' build beside the sanitizer build's tests. Each stage reports its wall and CPU time.
# Tests run in parallel; those that draw start an X server of their own
# (scripts/with-display.sh), so no display is needed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage="usage: scripts/test.sh [--normal | --quick] [--desktop-fonts] [--sanitizers] [--threads] [--fuzz] [--package] [--help]"

normal=0 quick=0 desktop_fonts=0 sanitizers=0 threads=0 fuzz=0 package=0
if [ $# -eq 0 ]; then
    normal=1 sanitizers=1 fuzz=1 package=1
fi
for arg in "$@"; do
    case "$arg" in
    --normal) normal=1 ;;
    --quick) quick=1 ;;
    --desktop-fonts) desktop_fonts=1 ;;
    --sanitizers) sanitizers=1 ;;
    --threads) threads=1 ;;
    --fuzz) fuzz=1 ;;
    --package) package=1 ;;
    -h | --help)
        echo "$usage"
        sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) echo "test.sh: unknown argument $arg" >&2; echo "$usage" >&2; exit 2 ;;
    esac
done
# Every test includes the quick ones.
[ "$normal" -eq 1 ] && quick=0

bash scripts/install-deps.sh --test

# The test builds link with lld: it links the test programs in a third of the default linker's time.
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
     -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fonts=build/desktop-fonts
mkdir -p build
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# stage NAME COMMAND...: runs a stage and reports its wall time and the CPU time it and its
# children took.
stage() {
    local name=$1
    shift
    echo "== $name"
    local TIMEFORMAT="== $name: %0R s wall, %0U s user + %0S s system CPU"
    time "$@"
}

# beside NAME COMMAND...: starts a stage in the background at a lower priority, its output kept
# until it ends; joined by join_beside, which prints the output and fails if the stage failed.
beside_pids=() beside_names=()
beside() {
    local name=$1
    shift
    (stage "$name" nice -n 10 "$@") >"$logs/$name.log" 2>&1 &
    beside_pids+=($!)
    beside_names+=("$name")
}
join_beside() {
    local i status failed=0
    for i in "${!beside_pids[@]}"; do
        status=0
        wait "${beside_pids[$i]}" || status=$?
        cat "$logs/${beside_names[$i]}.log"
        if [ "$status" -ne 0 ]; then
            echo "== ${beside_names[$i]} FAILED (exit $status)" >&2
            failed=1
        fi
    done
    beside_pids=() beside_names=()
    return "$failed"
}

# run_tests BUILD_DIR [CTEST_ARGS...]
run_tests() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure --timeout 300 --parallel "$(nproc)" "$@"
}
# In a subshell of its own: the sanitizers' settings stay with these tests.
sanitizer_tests() (
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # Leaks inside the system's font and GL libraries are theirs, not ours.
    export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
    # LeakSanitizer's own tracer now and then crashes at exit while the GL driver's threads
    # wind down ("LeakSanitizer has encountered a fatal error", after every case passed): a
    # test that fails here runs once more, and fails the stage only if it fails again.
    bash scripts/with-desktop-fonts.sh "$fonts" \
        ctest --test-dir build-asan --output-on-failure --timeout 300 --parallel "$(nproc)" --repeat until-pass:2
)

if [ "$normal" -eq 1 ] || [ "$quick" -eq 1 ] || [ "$desktop_fonts" -eq 1 ] || [ "$package" -eq 1 ]; then
    stage "normal build" bash scripts/build.sh build -DBUILD_TESTING=ON "${lld[@]}"
fi
[ "$package" -eq 1 ] && beside "installed package" bash scripts/test-package.sh build
if [ "$normal" -eq 1 ]; then
    stage "every test of the normal build" run_tests build
elif [ "$quick" -eq 1 ]; then
    stage "the unit tests of the normal build" run_tests build -L unit
fi
if [ "$desktop_fonts" -eq 1 ]; then
    stage "every test of the normal build, with a desktop's fonts" \
        bash scripts/with-desktop-fonts.sh "$fonts" \
        ctest --test-dir build --output-on-failure --timeout 300 --parallel "$(nproc)"
fi
join_beside

if [ "$sanitizers" -eq 1 ]; then
    # Unoptimised, with line tables only (-g1): quicker to build and link, and reports still name
    # their functions and lines. The benchmarks' programs are not built: nothing runs them here.
    stage "AddressSanitizer + UndefinedBehaviorSanitizer build" \
        bash scripts/build.sh build-asan -DBUILD_TESTING=ON -DMORVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMORVEX_BENCHMARKS=OFF "${lld[@]}"
    [ "$fuzz" -eq 1 ] && beside "fuzzers' build" env MORVEX_FUZZ_BUILD_ONLY=1 bash fuzz/run.sh
    stage "every test of the sanitizer build, with a desktop's fonts" sanitizer_tests
    join_beside
fi

if [ "$threads" -eq 1 ]; then
    # Qt, Mesa and the X libraries are not built with it: tests/tsan.supp lists what it cannot judge.
    tsan_tests="gl.render-thread widget.frames widget.layouts widget.background-builds"
    tsan_build() {
        cmake -S "$root" -B build-tsan -DBUILD_TESTING=ON -DMORVEX_SANITIZE_THREADS=ON \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lld[@]}" >/dev/null
        local targets=(--target)
        for test in $tsan_tests; do targets+=("morvex-test-${test/./-}"); done
        cmake --build build-tsan --parallel "$(nproc)" "${targets[@]}" -- --no-print-directory
    }
    stage "ThreadSanitizer build of the view's thread tests" tsan_build
    TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1" \
        stage "the thread tests under ThreadSanitizer" \
        run_tests build-tsan -R "^($(echo "$tsan_tests" | sed 's/\./\\./g; s/ /|/g'))\$"
fi

if [ "$fuzz" -eq 1 ]; then
    stage "fuzzing the saved-state reader and text to mesh, ${MORVEX_FUZZ_SECONDS:-60} s side by side" \
        bash fuzz/run.sh "${MORVEX_FUZZ_SECONDS:-60}"
fi

echo "== every stage asked for passed"
