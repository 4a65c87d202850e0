#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [extra cmake args...]
# The project's default build type (Release) unless the arguments set another. Compiles through
# ccache when it is installed (never required): an unchanged file is then a cache hit, in any tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Paths inside the checkout are hashed relative to it, so a clone in another folder reuses
    # what an earlier build compiled.
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
    # The test programs share a precompiled header; ccache caches what is compiled with it
    # only when told that its macros and time stamps may be ignored.
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros
fi
cmake -S "$root" -B "$dir" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" -- --no-print-directory
