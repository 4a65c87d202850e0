#!/usr/bin/env bash
# Runs a command on an X server of its own: with-display.sh COMMAND [ARGS...]
# The server picks a free display number itself (-displayfd), so any number of these can
# start at once without two of them taking the same display; only this command's clients
# hold its cookie. The command's exit status is returned; the server ends with it.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: with-display.sh COMMAND [ARGS...]" >&2; exit 2; }
screen=${MORVEX_TEST_SCREEN:-1280x1024x24}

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

# In the background, so that a signal to this script ends the command and the server at once.
"$@" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
