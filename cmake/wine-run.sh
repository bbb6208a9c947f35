#!/bin/sh
# Runs a cross-built Windows program under 64-bit wine without a display, in a wine prefix of
# the build folder's own (tests never touch the user's ~/.wine), and exits with its code.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   wine-run.sh --prepare              only create the prefix
# WINEPREFIX may be set by the caller; otherwise it is "wine-prefix" in the nearest folder
# above the current one that holds CMakeCache.txt (ctest runs tests inside the build folder).
# WINE_RUN_DISPLAY=:N gives the program that X display; otherwise it runs without one.
# WINE_RUN_TIMEOUT (seconds, default 900) bounds the program: then it gets SIGTERM, and
# SIGKILL 10 s later, and the run fails with 124.
if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]" >&2
  exit 2
fi

# Debian's wine64 package puts the loader here; `wine` would look for a 32-bit one first.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=$(command -v wineserver64 || command -v wineserver || true)
if [ -z "$wine" ] || [ -z "$server" ]; then
  echo "wine-run.sh: wine is not installed (Debian package wine64)" >&2
  exit 127
fi

if [ -z "$WINEPREFIX" ]; then
  dir=$(pwd)
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do
    dir=$(dirname "$dir")
  done
  [ -f "$dir/CMakeCache.txt" ] || dir=$(pwd)
  WINEPREFIX="$dir/wine-prefix"
fi
export WINEPREFIX
export WINELOADER="$wine"
export WINEDEBUG=-all
# No Mono or Gecko installer; and no winedbg, which would catch a crash, print a dump and
# let wine exit with 0: a crashing test would pass.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# No display, unless the caller names one for the program (an Xvfb server for editor tests).
unset DISPLAY WAYLAND_DISPLAY
if [ -n "$WINE_RUN_DISPLAY" ]; then
  export DISPLAY="$WINE_RUN_DISPLAY"
fi

# The first start creates the prefix (about ten seconds); tests started in parallel must not
# all do it at once. "wine-run.sh --prepare" does only this, so that a build can do it before
# any test runs under a time limit.
# Every step is bounded: a wine that hangs must fail the test, not stop the whole run.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    if ! flock -w 300 9; then
      echo "wine-run.sh: another run kept $WINEPREFIX.lock for 300 s" >&2
      exit 1
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      timeout --kill-after=10 180 "$wine" wineboot.exe --init </dev/null >/dev/null 2>&1
      # The prefix is written when its server ends; one that stays up is killed.
      if ! timeout 60 "$server" -w; then
        echo "wine-run.sh: the wine server of the new prefix did not end within 60 s; killed" >&2
        "$server" -k </dev/null >/dev/null 2>&1 || true
      fi
    fi
  ) 9>"$WINEPREFIX.lock" || exit 1
fi
[ "$1" = "--prepare" ] && exit 0

# The session's background programs that wine starts with the first program of a session
# (services.exe, winedevice.exe, ...) inherit that program's stdout and stderr and hold them
# open until the wine server ends, seconds after the program itself: a caller that reads them
# through a pipe (CMake, ctest's test discovery) would wait that long. So the program writes
# into files, which are copied out when it has ended. The server is started here, detached,
# to stay up 10 s after its last program, so that a run of tests shares one.
"$server" -p10 </dev/null >/dev/null 2>&1 || true
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
trap 'rm -f "$output" "$errors"' EXIT
run_program() {
  timeout --kill-after=10 "${WINE_RUN_TIMEOUT:-900}" "$wine" "$@" >"$output" 2>"$errors"
}
run_program "$@"
code=$?
# Seen about once in a few hundred starts with many tests in parallel: wine's loader ends with
# 1 before the program runs, writing nothing (a program of ours that runs always writes, and
# one that crashes ends with the Windows code's low byte, 5 for an access violation). Such a
# start is tried once more, after the server has settled.
if [ $code -eq 1 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
  sleep 1
  "$server" -p10 </dev/null >/dev/null 2>&1 || true
  run_program "$@"
  code=$?
fi
if [ $code -eq 124 ] || [ $code -eq 137 ]; then
  echo "wine-run.sh: $1 did not end within ${WINE_RUN_TIMEOUT:-900} s; stopped" >&2
  code=124
fi
cat "$output"
cat "$errors" >&2
# A program that crashes leaves its buffered output unwritten; say at least how it ended.
# The code is the low byte of the Windows one: 5 for an access violation (0xC0000005).
if [ $code -ne 0 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
  echo "wine-run.sh: $1 ended with code $code and printed nothing" >&2
fi
exit $code
