#!/usr/bin/env bash
# Installs the Debian packages the project needs. Quiet and quick when all of them are there.
#   install-deps.sh          what building and running the demo and the library need
#   install-deps.sh --headless  that, and a virtual X display to run the demo without a screen
#   install-deps.sh --test   all of that, and what the tests, benchmarks, fuzzer and packaging checks need
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins
    qt6-svg-dev # morvex-text3d --logo reads SVG drawings with Qt SVG
    libglu1-mesa-dev libgl1-mesa-dri libpolyclipping-dev libtinygltf-dev lib3mf-dev
    libfreetype-dev libfontconfig-dev # colour glyphs: layers and palettes through FreeType, the font file through fontconfig
    fonts-lato fonts-dejavu-core fonts-symbola fonts-wqy-zenhei
    # The QML module (src/quick) and the Designer plugin (src/designer): Qt Quick, Quick 3D (which
    # needs the shader tools to configure) and Designer's headers.
    qt6-declarative-dev qt6-quick3d-dev qt6-shadertools-dev qt6-tools-dev
    # What QML programs import at run time: the example (examples/qml) and the Quick tests.
    qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick qml6-module-qtquick-window
    qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-quick3d
    # The Python module (src/python): pybind11 and Python's headers to build it, numpy to use it.
    pybind11-dev python3-dev python3-numpy
)
case "${1:-}" in
--headless | --test) packages+=(xvfb xauth xdotool imagemagick) ;;&
--test)
    packages+=(
        libgtest-dev libgmock-dev libbenchmark-dev
        clang libclang-rt-14-dev lld
        fonts-texgyre fonts-lohit-deva
        desktop-file-utils appstream dpkg-dev
        libassimp-dev nodejs
        qt6-3d-dev # the Qt 3D extruded-text peer of the benchmarks (bench/qt3d-peer)
        qml-qt6 # Qt's qml tool, which runs the README's QML block (quick.readme-qml)
        apitrace # traces the GL calls of a turning TextView3D (bench/quick/trace-item.sh)
        prusa-slicer # a real slicer loads the print files (export.prusa-slicer)
        python3-fonttools # makes the colour fonts the colour-glyph tests read
        python3-pytest python3-distributed # the Python module's tests and its Dask batch (tests/python)
        ccache # the test builds compile through it: an unchanged file is a hit, in any clone
    )
    # npm installs the glTF validator (scripts/install-test-tools.sh); some node builds bring their own.
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (${missing[*]}); run this script as root to install them" >&2
    exit 1
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
