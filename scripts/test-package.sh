#!/usr/bin/env bash
# Checks the installed package as a user of it would meet it: installs a built tree into a
# temporary prefix, builds examples/ against it through find_package alone, starts the
# widget and QML examples on a virtual X display until they have drawn their text, runs the
# text-mesh example, checks the QML module's type information with qmllint and that the Designer
# plugin is installed, and validates the desktop entry and AppStream metainfo. Usage: test-package.sh BUILD_DIR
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

# The QML module and the Designer plugin lie where Qt looks for them, relative to the prefix.
qml_dir=$prefix/$(qtpaths6 --query QT_INSTALL_QML | sed "s|^$(qtpaths6 --query QT_INSTALL_PREFIX)/||")
plugins_dir=$prefix/$(qtpaths6 --query QT_INSTALL_PLUGINS | sed "s|^$(qtpaths6 --query QT_INSTALL_PREFIX)/||")
for file in "$qml_dir/Morvex/qmldir" "$qml_dir/Morvex/morvex_quick.qmltypes" "$qml_dir/Morvex/libmorvex_quick.so" \
    "$plugins_dir/designer/libmorvex-designer.so"; do
    [ -f "$file" ] || { echo "test-package: $file not installed" >&2; exit 1; }
done
[ -n "$(find "$prefix" -name MorvexQuickConfig.cmake -print -quit)" ] || {
    echo "test-package: MorvexQuickConfig.cmake not installed" >&2
    exit 1
}
# One glyph-mesh cache per process: the module takes the geometry from libmorvex-text and holds
# no copy of its own.
readelf -d "$qml_dir/Morvex/libmorvex_quick.so" | grep -q 'libmorvex-text\.so\.1' &&
    ! nm -C --defined-only "$qml_dir/Morvex/libmorvex_quick.so" | grep -q 'morvex::GlyphMeshCache::' || {
    echo "test-package: the QML module does not take its geometry from libmorvex-text" >&2
    exit 1
}
# Each layer's code is in exactly one installed file, which the others link: the model and the
# geometry in libmorvex-text, the view core and the renderer in libmorvex-core, the widget in
# libmorvex-view. So a program that shows a widget and a QML item has one render thread.
# one_copy PATTERN FILE: FILE, and no other installed program, library or plugin, defines PATTERN.
one_copy() {
    local pattern=$1 expected=$2 file holders=""
    while IFS= read -r -d '' file; do
        # Strong definitions only: inline functions of the public headers are weak copies in a user.
        if nm -C --defined-only "$file" 2>/dev/null | grep -q -E -- " [TtDdBbRr] .*$pattern"; then
            holders="$holders ${file#"$prefix"/}"
        fi
    done < <(find "$prefix" -type f \( -name '*.so*' -o -path '*/bin/*' \) -print0)
    local list
    read -r -a list <<<"$holders"
    if [ "${#list[@]}" -ne 1 ] || [[ "$(basename "${list[0]}")" != "$expected"* ]]; then
        echo "test-package: '$pattern' is defined in:${holders:- nothing}; expected in $expected alone" >&2
        exit 1
    fi
}
one_copy 'morvex::gl::RenderThread::' libmorvex-core.so.1
one_copy 'morvex::GeometryBuild::' libmorvex-core.so.1
one_copy 'morvex::InstanceBatches::' libmorvex-core.so.1
one_copy 'morvex::GlyphMeshCache::' libmorvex-text.so.1
one_copy 'morvex::TextViewProperties::' libmorvex-text.so.1
one_copy 'morvex::TextView::' libmorvex-view.so.1

# The module's type information lets qmllint check the example's use of its types.
qmllint=$(qtpaths6 --query QT_HOST_BINS)/qmllint
if ! "$qmllint" -I "$qml_dir" "$root/examples/qml/Main.qml" >"$work/qmllint.txt" 2>&1 ||
    grep -E 'Morvex|TextView3D|TextGeometry' "$work/qmllint.txt" >&2; then
    echo "test-package: qmllint does not know the Morvex module's types" >&2
    cat "$work/qmllint.txt" >&2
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
# The QML example finds the module where find_package(MorvexQuick) said it is, and the module
# finds libmorvex-text by its RPATH: no LD_LIBRARY_PATH, no QML_IMPORT_PATH.
bash "$root/scripts/with-display.sh" "$work/example/qml/morvex-qml-example" --quit-after 2500 >/dev/null

"$prefix/bin/morvex-demo" --version >/dev/null
desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net --explain "$prefix"/share/metainfo/*.metainfo.xml >/dev/null
echo "test-package: installed package builds and runs the example; desktop and metainfo files validate"
