#!/usr/bin/env bash
# Checks the installed package as a user of it would meet it: installs a built tree into a
# temporary prefix, builds examples/ against it through find_package alone, starts the
# widget example on a virtual X display until it has drawn its text, runs the text-mesh
# example, and validates the desktop entry and AppStream metainfo. Usage: test-package.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: test-package.sh BUILD_DIR}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# Only the public headers are installed, each under morvex/.
headers=$(cd "$prefix/include" && find . -type f | sort | tr '\n' ' ')
expected="./morvex/MorvexTextExport.h ./morvex/MorvexVersion.h ./morvex/MorvexViewExport.h ./morvex/MorvexViewVersion.h ./morvex/Text.h ./morvex/TextView.h "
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
PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --exists --print-errors 'morvex-text >= 1.1'
# The .pc files find their prefix from where they lie, not from where the build meant to install.
for module in morvex-view morvex-text; do
    for variable in includedir libdir; do
        dir=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable="$variable" "$module")
        real=$(realpath -m "$dir")
        case "$real/" in
        "$(realpath "$prefix")"/*) ;;
        *) echo "test-package: $module's $variable is $dir, outside the prefix $prefix" >&2; exit 1 ;;
        esac
        [ -d "$real" ] || { echo "test-package: $module's $variable $dir does not exist" >&2; exit 1; }
    done
done
[ -f "$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=includedir morvex-view)/morvex/TextView.h" ] || {
    echo "test-package: morvex-view's includedir holds no morvex/TextView.h" >&2
    exit 1
}
# The text library needs no widgets and no GL context: what it links itself is neither Qt
# Widgets nor Qt's OpenGL module nor a GL library. (Its tessellator comes from GLU, which links
# the GL dispatch library but is never given a context; QtGui brings EGL and GLX of its own.)
if readelf -d "$(dirname "$lib")/libmorvex-text.so.1" | grep NEEDED |
    grep -E 'Qt6Widgets|Qt6OpenGL|libGL\.|libGLX|libEGL|libOpenGL' >&2; then
    echo "test-package: libmorvex-text links widgets or a GL driver" >&2
    exit 1
fi

# The text-mesh example: a file and a summary, without a display.
env LD_LIBRARY_PATH="$(dirname "$lib")" QT_QPA_PLATFORM=offscreen \
    "$work/example/text-mesh/morvex-text-mesh-example" "Morvex" "$work/morvex.glb" --bevel 0.02 >"$work/summary.txt"
grep -q "triangles" "$work/summary.txt" && [ -s "$work/morvex.glb" ] || {
    echo "test-package: the text-mesh example wrote no mesh" >&2
    cat "$work/summary.txt" >&2
    exit 1
}

bash "$root/scripts/with-display.sh" env LD_LIBRARY_PATH="$(dirname "$lib")" "$work/example/view/morvex-view-example" --quit-after 1500

"$prefix/bin/morvex-demo" --version >/dev/null
desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net --explain "$prefix"/share/metainfo/*.metainfo.xml >/dev/null
echo "test-package: installed package builds and runs the example; desktop and metainfo files validate"
