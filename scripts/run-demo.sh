#!/usr/bin/env bash
# Installs what is missing, builds and starts the demo. Without a display ($DISPLAY empty) it
# runs the demo on a virtual X display for about 3 seconds, saves a screenshot of its window
# and ends it. MORVEX_SCREENSHOT names the screenshot file (default build/morvex-demo.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -n "${DISPLAY:-}" ]; then
    bash "$root/scripts/install-deps.sh"
else
    bash "$root/scripts/install-deps.sh" --headless
fi
# Only what running needs: no tests or benchmarks (and none of their packages).
bash "$root/scripts/build.sh" "$root/build" -DBUILD_TESTING=OFF
echo
exe="$root/build/bin/morvex-demo"

if [ -n "${DISPLAY:-}" ]; then
    exec "$exe"
fi

shot=${MORVEX_SCREENSHOT:-$root/build/morvex-demo.png}
echo "run-demo: no display (\$DISPLAY is empty); running the demo on a virtual X display for 3 s" >&2

# Runs on the virtual display: start the demo, wait for its window, let it run, take the shot.
capture() {
    local exe=$1 shot=$2 pid wid status=0
    "$exe" &
    pid=$!
    if ! wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Morvex ActiveX Demo$' | head -n 1) ||
        [ -z "$wid" ]; then
        echo "run-demo: the demo window did not appear" >&2
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        return 1
    fi
    sleep 3
    import -window "$wid" "$shot" || status=$?
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return "$status"
}

export -f capture
bash "$root/scripts/with-display.sh" bash -c 'capture "$1" "$2"' capture "$exe" "$shot"
echo "run-demo: screenshot of the window saved to $shot"
