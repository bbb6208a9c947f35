#!/usr/bin/env bash
# Runs the renderer's terminal tests where no pseudo-terminal can be opened, as in a
# container without /dev/pts: an empty tmpfs over /dev/pts in a private mount namespace
# (root only; elsewhere this check is skipped, exit 77). They must skip, saying why, and the
# test program must end well.
#   $1: the render test program, then the emulator that runs it in a cross build, if any
set -euo pipefail
tests=$1
shift
emulator=("$@")
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null ||
   ! unshare --mount --propagation private true 2>/dev/null; then
    echo "skipped: hiding /dev/pts needs root and unshare"
    exit 77
fi
status=0
output=$(unshare --mount --propagation private \
    sh -c 'mount -t tmpfs tmpfs /dev/pts && exec "$@"' without-pseudo-terminals \
    timeout -k 10 120 "${emulator[@]}" "$tests" --gtest_filter='RenderAtATerminal.*' 2>&1) || status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
    echo "FAILED: the terminal tests ended with status $status where no pseudo-terminal opens"
    exit 1
fi
skips=$(printf '%s\n' "$output" | grep -c 'no pseudo-terminal can be opened here' || true)
if [ "$skips" -ne 2 ]; then
    echo "FAILED: $skips of the 2 terminal tests said why they skipped"
    exit 1
fi
