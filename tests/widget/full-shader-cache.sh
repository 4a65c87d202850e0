#!/bin/bash
# A program that shows a view, started with its shader cache on a full file system, draws and
# keeps running: the GL driver's disk cache is kept out of the way instead of killing the
# process (SIGBUS, exit 135). Needs to mount a small tmpfs: skipped (77) where that is refused.
# Usage: full-shader-cache.sh DEMO
set -u
demo=$1
cache=$(mktemp -d)
cleanup() { umount "$cache" 2>/dev/null; rmdir "$cache"; }
trap cleanup EXIT
if ! mount -t tmpfs -o size=256k tmpfs "$cache" 2>/dev/null; then
    echo "cannot mount a small file system here (not root, or no mount rights): skipped"
    exit 77
fi
dd if=/dev/zero of="$cache/fill" bs=4k count=100 2>/dev/null # fills it: dd stops at ENOSPC
env -u MESA_SHADER_CACHE_DISABLE -u MESA_GLSL_CACHE_DISABLE -u MESA_SHADER_CACHE_DIR \
    XDG_CACHE_HOME="$cache" timeout 6 "$demo"
status=$?
if [ "$status" -ne 124 ]; then
    echo "the demo ended with status $status within 6 s (135: SIGBUS in the driver's shader cache)"
    exit 1
fi
echo "the demo kept running with its cache on a full file system"
