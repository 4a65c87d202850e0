#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [extra cmake args...]
# The project's default build type (Release) unless the arguments set another.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
cmake -S "$root" -B "$dir" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" -- --no-print-directory
