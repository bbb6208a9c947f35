#!/usr/bin/env bash
# The JACK standalone's command line, with no JACK server and no X display: --help and
# --version answer and exit 0, a wrong argument is refused with exit 2, and without a display
# it says so and exits 1. Each case must end within 10 s: the kit's program alone would
# start (or, without a display, busy-wait for ever) instead.
#   jack-standalone-command-line.sh PROGRAM VERSION
set -uo pipefail
program=$1
version=$2
export JACK_DEFAULT_SERVER="hestran-no-server-$$" JACK_NO_START_SERVER=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME EXIT-CODE TEXT DISPLAY ARGUMENTS...: runs the program with DISPLAY set to
# DISPLAY (unset when empty); passes when it ends in time with EXIT-CODE and its output
# holds TEXT and no kit assertion.
expect() {
    local name=$1 code=$2 text=$3 display=$4
    shift 4
    local got
    if [ -n "$display" ]; then
        DISPLAY=$display timeout -k 2 10 "$program" "$@" >"$work/out" 2>&1
    else
        env -u DISPLAY timeout -k 2 10 "$program" "$@" >"$work/out" 2>&1
    fi
    got=$?
    if [ "$got" -eq 124 ] || [ "$got" -eq 137 ]; then
        echo "FAILED: $name: still running after 10 s"
    elif [ "$got" -ne "$code" ]; then
        echo "FAILED: $name: exit code $got, expected $code"
    elif ! grep -qF -- "$text" "$work/out"; then
        echo "FAILED: $name: the output lacks \"$text\""
    elif grep -qi 'assertion' "$work/out"; then
        echo "FAILED: $name: the kit printed assertions"
    else
        echo "passed: $name"
        return 0
    fi
    sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
}

expect "--help prints the usage"          0 "usage: $(basename "$program") [--help" "" --help
expect "-h prints the usage"              0 "Connect its ports"                    "" -h
expect "--version prints the version"     0 "Quorvel Hestran $version"             "" --version
expect "an unknown option is refused"     2 "unknown argument '--frobnicate'"      "" --frobnicate
expect "a second argument is refused"     2 "unknown argument 'one'"               "" one two
expect "embed needs a window id"          2 "embed needs an X window id"          "" embed window
expect "no DISPLAY: says so"              1 "no display: DISPLAY is not set"       ""
expect "a display that does not answer"   1 "cannot open the X display \":9987\""  ":9987"

[ "$failures" -eq 0 ] || { echo "FAILED: $failures case(s)"; exit 1; }
echo "PASSED: the standalone's command line and its display check"
