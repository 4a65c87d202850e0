#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [extra cmake args...]
# Release by default (no debug information: quicker to build); later arguments override it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" -- --no-print-directory
