#!/usr/bin/env bash
# Checks the installed package as a user of it would meet it: installs a built tree into a
# temporary prefix, builds each folder of examples/ on its own against it through find_package
# alone, starts the widget and QML examples on a virtual X display until they have drawn their
# text, runs the text-mesh example, checks the QML module's type information with qmllint and
# that the Designer plugin is installed, and validates the desktop entry and AppStream metainfo.
# Usage: test-package.sh BUILD_DIR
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
readelf -d "$qml_dir/Morvex/libmorvex_quick.so" | grep 'libmorvex-text\.so\.2' >/dev/null &&
    ! nm -C --defined-only "$qml_dir/Morvex/libmorvex_quick.so" | grep 'morvex::GlyphMeshCache::' >/dev/null || {
    echo "test-package: the QML module does not take its geometry from libmorvex-text" >&2
    exit 1
}
# Each layer's code is in exactly one installed file, which the others link: the model and the
# geometry in libmorvex-text, the view core and the renderer in libmorvex-core, the widget in
# libmorvex-view. So a program that shows a widget and a QML item has one render thread.
# one_copy PATTERN FILE: FILE, and no other installed program, library or plugin, defines PATTERN.
# (grep reads all of nm's output: with pipefail, grep -q would let nm die of SIGPIPE and fail the test.)
one_copy() {
    local pattern=$1 expected=$2 file holders=""
    while IFS= read -r -d '' file; do
        # Strong definitions only: inline functions of the public headers are weak copies in a user.
        if nm -C --defined-only "$file" 2>/dev/null | grep -E -- " [TtDdBbRr] .*$pattern" >/dev/null; then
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
one_copy 'morvex::gl::RenderThread::' libmorvex-core.so.2
one_copy 'morvex::GeometryBuild::' libmorvex-core.so.2
one_copy 'morvex::InstanceBatches::' libmorvex-core.so.2
one_copy 'morvex::GlyphMeshCache::' libmorvex-text.so.2
one_copy 'morvex::TextViewProperties::' libmorvex-text.so.2
one_copy 'morvex::TextView::' libmorvex-view.so.2

# The module's type information lets qmllint check the example's use of its types.
qmllint=$(qtpaths6 --query QT_HOST_BINS)/qmllint
if ! "$qmllint" -I "$qml_dir" "$root/examples/qml/Main.qml" >"$work/qmllint.txt" 2>&1 ||
    grep -E 'Morvex|TextView3D|TextGeometry' "$work/qmllint.txt" >&2; then
    echo "test-package: qmllint does not know the Morvex module's types" >&2
    cat "$work/qmllint.txt" >&2
    exit 1
fi

# Each folder of examples/ with a CMakeLists configures and builds on its own, as a user who
# copies one builds it (examples/python runs against the prefix below).
for example in "$root"/examples/*/; do
    name=$(basename "$example")
    [ -f "$example/CMakeLists.txt" ] || continue
    if ! { cmake -S "$example" -B "$work/example/$name" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$work/example/$name" --parallel "$(nproc)" -- --no-print-directory; } >"$work/example-$name.log" 2>&1; then
        cat "$work/example-$name.log" >&2
        echo "test-package: examples/$name does not build on its own against the installed package" >&2
        exit 1
    fi
done

# The README's C++ snippets build as they stand, each with the CMake lines before it, against
# the installed package; below, the text library's runs and the widget's starts.
mkdir -p "$work/readme"
awk -v dir="$work/readme" '
    /^```cmake$/ { n++; system("mkdir -p " dir "/" n); mode = "cmake"; next }
    /^```cpp$/ { if (!n || seen[n]++) { print "test-package: a C++ snippet without CMake lines before it" > "/dev/stderr"; exit 1 }
                 mode = "cpp"; next }
    /^```/ { mode = ""; next }
    mode == "cmake" { print > (dir "/" n "/snippet.cmake") }
    mode == "cpp" { print > (dir "/" n "/main.cpp") }
' "$root/README.md"
snippets=0
for snippet in "$work"/readme/*/; do
    [ -f "$snippet/main.cpp" ] || { echo "test-package: README CMake lines ($snippet) with no C++ snippet after them" >&2; exit 1; }
    target=$(sed -n 's/^target_link_libraries(\([A-Za-z0-9_-]*\).*/\1/p' "$snippet/snippet.cmake")
    [ -n "$target" ] || { echo "test-package: README CMake lines that link no program" >&2; cat "$snippet/snippet.cmake" >&2; exit 1; }
    {
        printf 'cmake_minimum_required(VERSION 3.21)\nproject(ReadmeSnippet LANGUAGES CXX)\nset(CMAKE_CXX_STANDARD 17)\n'
        sed "s/^target_link_libraries(/add_executable($target main.cpp)\ntarget_link_libraries(/" "$snippet/snippet.cmake"
    } >"$snippet/CMakeLists.txt"
    if ! { cmake -S "$snippet" -B "$snippet/build" -DCMAKE_PREFIX_PATH="$prefix" &&
        cmake --build "$snippet/build" -- --no-print-directory; } >"$snippet/build.log" 2>&1; then
        cat "$snippet/CMakeLists.txt" "$snippet/main.cpp" "$snippet/build.log" >&2
        echo "test-package: a README snippet (above) does not build against the installed package" >&2
        exit 1
    fi
    snippets=$((snippets + 1))
done
[ "$snippets" -ge 2 ] || { echo "test-package: found $snippets C++ snippets in the README" >&2; exit 1; }

lib=$(find "$prefix" -name 'libmorvex-view.so.2' -print -quit)
pc=$(find "$prefix" -name 'morvex-view.pc' -print -quit)
[ -n "$lib" ] && [ -n "$pc" ] || { echo "test-package: library or pkg-config file not installed" >&2; exit 1; }
PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --exists --print-errors 'morvex-view >= 2.0'
PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --exists --print-errors 'morvex-text >= 2.0'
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
if readelf -d "$(dirname "$lib")/libmorvex-text.so.2" | grep NEEDED |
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
# The README's snippets run: the text library's writes its file, the widget's keeps its window up.
for snippet in "$work"/readme/*/; do
    program=$(find "$snippet/build" -maxdepth 1 -type f -executable -print -quit)
    if grep -q 'Morvex::Text)' "$snippet/snippet.cmake"; then
        (cd "$snippet" && env LD_LIBRARY_PATH="$(dirname "$lib")" QT_QPA_PLATFORM=offscreen "$program" >run.log 2>&1) &&
            grep -q triangles "$snippet/run.log" && [ -s "$snippet/hello.glb" ] || {
            cat "$snippet/run.log" >&2
            echo "test-package: the README's Morvex::Text snippet does not run" >&2
            exit 1
        }
    else
        status=0
        bash "$root/scripts/with-display.sh" env LD_LIBRARY_PATH="$(dirname "$lib")" timeout 3 "$program" \
            >"$snippet/run.log" 2>&1 || status=$?
        [ "$status" -eq 124 ] || {
            cat "$snippet/run.log" >&2
            echo "test-package: the README snippet $program ended with $status instead of running" >&2
            exit 1
        }
    fi
done
# The QML example finds the module where find_package(MorvexQuick) said it is, and the module
# finds libmorvex-text by its RPATH: no LD_LIBRARY_PATH, no QML_IMPORT_PATH.
bash "$root/scripts/with-display.sh" "$work/example/qml/morvex-qml-example" --quit-after 2500 >/dev/null

# The README's morvex-text3d commands run as printed (lines "$ ... morvex-text3d ...", continued lines
# joined) with the installed program, each in a folder of its own holding the input files they name.
commands=0
while IFS= read -r command; do
    commands=$((commands + 1))
    dir=$work/text3d/$commands
    mkdir -p "$dir"
    printf 'Anna\nBen\n' >"$dir/names.txt"
    printf 'Open\n' >"$dir/sign.txt"
    if ! (cd "$dir" && PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen bash -c "$command") >"$dir/run.log" 2>&1; then
        cat "$dir/run.log" >&2
        echo "test-package: the README's command fails: $command" >&2
        exit 1
    fi
done < <(awk '/^\$ .*morvex-text3d / || joining { line = joining ? line " " $0 : substr($0, 3)
                                            joining = sub(/\\$/, "", line)
                                            if (!joining) print line }' "$root/README.md")
[ "$commands" -ge 5 ] || { echo "test-package: found $commands morvex-text3d commands in the README" >&2; exit 1; }

# import morvex from the prefix, with the interpreter the build made it for: a closed mesh, and
# a plate with letters in colour.
python=$(sed -n 's/^MORVEX_PYTHON_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
if [ -n "$python" ]; then
    env PYTHONPATH="$prefix/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
        "$python" "$root/tests/python/installed_package.py" "$prefix" "$work"
    # The Dask example, as its README section runs it, on two worker processes.
    printf 'Anna\nBen\nCleo\n' >"$work/names.txt"
    if ! env PYTHONPATH="$prefix/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
        "$python" "$root/examples/python/dask_batch.py" "$work/names.txt" "$work/dask-out" --workers 2 \
        --format 3mf --option plate=rounded >"$work/dask.log" 2>&1 ||
        [ "$(find "$work/dask-out" -name '*.3mf' | wc -l)" -ne 3 ]; then
        cat "$work/dask.log" >&2
        echo "test-package: examples/python/dask_batch.py does not write its three files against the installed package" >&2
        exit 1
    fi
fi
"$prefix/bin/morvex-demo" --version >/dev/null
desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net --explain "$prefix"/share/metainfo/*.metainfo.xml >/dev/null
echo "test-package: the installed package builds and runs each example and the README's snippets and commands; desktop and metainfo files validate"
