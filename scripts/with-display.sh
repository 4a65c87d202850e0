#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, drawn by Mesa's llvmpipe):
#   with-display.sh [--screen WxHxDEPTH] COMMAND [ARGS...]
# The one way this project starts a display: ctest runs every test labelled "display" through
# it, and the run, package and benchmark scripts run their programs through it.
# The server picks a free display number itself (-displayfd), so any number of these can
# start at once without two of them taking the same display; only this command's clients
# hold its cookie. The command's exit status is returned; the server ends with it.
# The command sees DISPLAY, QT_QPA_PLATFORM=xcb and MORVEX_XVFB (the display's name): a test
# that finds MORVEX_XVFB set knows it has an X server with OpenGL, and fails rather than skips
# when it cannot draw.
set -uo pipefail
usage="usage: with-display.sh [--screen WxHxDEPTH] COMMAND [ARGS...]"
screen=1280x1024x24
while [ $# -gt 0 ]; do
    case "$1" in
    --screen)
        [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
        screen=$2
        shift 2
        ;;
    --screen=*) screen=${1#--screen=}; shift ;;
    -h | --help) echo "$usage"; exit 0 ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
for tool in Xvfb xauth mcookie; do
    command -v "$tool" >/dev/null || {
        echo "with-display: $tool is missing (scripts/install-deps.sh --headless installs it)" >&2
        exit 1
    }
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/morvex-display.XXXXXX") || exit 1
server=
child=
cleanup() {
    [ -n "$child" ] && kill "$child" 2>/dev/null
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export XAUTHORITY="$dir/auth"
touch "$XAUTHORITY" "$dir/server-auth"
cookie=$(mcookie)
# The server loads every cookie in its file whatever display the entry names.
xauth -q -f "$dir/server-auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 1

mkfifo "$dir/display"
# -noreset: a test that closes its last connection and opens another (a second application
# object) must find the server as it left it, not in the middle of a reset.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$dir/server-auth" \
    3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
# The number arrives once the server takes connections; an end-of-file means it died.
number=
read -r -t 30 number <"$dir/display"
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    echo "with-display: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
xauth -q add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" || exit 1
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
export MORVEX_XVFB="$DISPLAY"

# In the background, so that a signal to this script ends the command and the server at once.
"$@" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
