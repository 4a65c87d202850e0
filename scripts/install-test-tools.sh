#!/usr/bin/env bash
# Installs the test suite's tools that come from npm rather than Debian: the Khronos glTF
# validator. Usage: install-test-tools.sh PREFIX. Quick when it is already there; a machine
# without node and npm gets nothing, and the tests that need it say so and skip.
set -euo pipefail

prefix=${1:?usage: install-test-tools.sh PREFIX}
validator_version=2.0.0-dev.3.10

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "install-test-tools: node or npm is missing; the glTF validator test will be skipped" >&2
    exit 0
fi
if [ -f "$prefix/node_modules/gltf-validator/package.json" ] &&
   grep -q "\"version\": \"$validator_version\"" "$prefix/node_modules/gltf-validator/package.json"; then
    exit 0
fi
mkdir -p "$prefix"
echo "install-test-tools: installing gltf-validator $validator_version into $prefix" >&2
npm install --silent --no-audit --no-fund --prefix "$prefix" "gltf-validator@$validator_version" >/dev/null
