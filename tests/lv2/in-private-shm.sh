#!/usr/bin/env bash
# Runs a command with a /dev/shm of its own, when this user may make one (root: a private
# mount namespace with a fresh tmpfs). JACK keeps its server registry there, with room for
# eight servers, and only a server of the same name reclaims an entry left by one that was
# killed; a private /dev/shm keeps such leftovers of earlier runs on this machine out of the
# test and the test's out of the machine. Without the rights, the command runs as it is.
#
# The command runs under a time limit of its own, HESTRAN_HOST_TEST_LIMIT seconds (default
# 50, inside ctest's 60): then it and its process group get SIGTERM, which lets a test script
# stop its servers, and SIGKILL 20 s later.
set -euo pipefail
limit=${HESTRAN_HOST_TEST_LIMIT:-50}
bounded=(timeout --kill-after=20 "$limit")
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
   unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private \
        bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$@"' in-private-shm "${bounded[@]}" "$@"
fi
exec "${bounded[@]}" "$@"
