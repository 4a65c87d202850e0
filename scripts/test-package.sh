#!/usr/bin/env bash
# Checks the installed package as a user of it would meet it: installs a built tree into a
# temporary prefix, builds examples/ against it through find_package alone, starts the
# example on a virtual X display until it has drawn its text, and validates the desktop
# entry and AppStream metainfo. Usage: test-package.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: test-package.sh BUILD_DIR}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# Only the public headers are installed, each under morvex/.
headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
expected="./morvex/MorvexViewExport.h ./morvex/MorvexViewVersion.h ./morvex/TextView.h "
if [ "$headers" != "$expected" ]; then
    echo "test-package: installed headers are: $headers; expected: $expected" >&2
    exit 1
fi

cmake -S "$root/examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/example" --parallel "$(nproc)" -- --no-print-directory >/dev/null

lib=$(find "$prefix" -name 'libmorvex-view.so.1' -print -quit)
pc=$(find "$prefix" -name 'morvex-view.pc' -print -quit)
[ -n "$lib" ] && [ -n "$pc" ] || { echo "test-package: library or pkg-config file not installed" >&2; exit 1; }
PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --exists --print-errors 'morvex-view >= 1.0'

bash "$root/scripts/with-display.sh" env LD_LIBRARY_PATH="$(dirname "$lib")" "$work/example/morvex-view-example" --quit-after 1500

"$prefix/bin/morvex-demo" --version >/dev/null
desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net --explain "$prefix"/share/metainfo/*.metainfo.xml >/dev/null
echo "test-package: installed package builds and runs the example; desktop and metainfo files validate"
