#!/usr/bin/env bash
# The JACK standalone program reaches a JACK server: on a private server with the dummy
# driver it registers its two inputs and two outputs. Without an X display, with the server
# up, it says so and exits 1 at once (the kit's program alone would busy-wait for ever).
set -euo pipefail
program=$1
for tool in jackd jack_lsp jack_wait; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

source "$(dirname "${BASH_SOURCE[0]}")/stop-process.sh"

work=$(mktemp -d)
server="hestran-standalone-$$"
cleanup() {
    # The program and its X server run in a process group of their own.
    [ -n "${app_pid:-}" ] && stop_process "-$app_pid"
    stop_process "${jackd_pid:-}"
    rm -rf "$work"
}
trap cleanup EXIT
export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1

jackd -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null || { cat "$work/jackd.log"; echo "FAILED: the JACK server did not start"; exit 1; }

# The standalone opens its editor when it has one: give it an X server if there is none.
launcher=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    launcher=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
setsid "${launcher[@]}" "$program" >"$work/app.log" 2>&1 &
app_pid=$!

# Xvfb and the program start slowly on a loaded machine: a deadline, not a count of tries.
ports=""
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
    ports=$(timeout -k 2 5 jack_lsp 2>/dev/null | grep -E '^Quorvel Hestran:audio_(in|out)_[12]$' || true)
    [ "$(printf '%s\n' "$ports" | grep -c .)" -ge 4 ] && break
    sleep 0.1
done
printf '%s\n' "$ports"
[ "$(printf '%s\n' "$ports" | grep -c .)" -eq 4 ] || { cat "$work/app.log"; echo "FAILED: the standalone did not register 4 ports"; exit 1; }
echo "the standalone registered its ports on the JACK server"

code=0
env -u DISPLAY timeout -k 2 10 "$program" >"$work/no-display.log" 2>&1 || code=$?
cat "$work/no-display.log"
[ "$code" -eq 1 ] && grep -q 'no display' "$work/no-display.log" ||
    { echo "FAILED: without a display the standalone ended with $code (124: still running after 10 s)"; exit 1; }
echo "PASSED: the standalone registered its ports, and without a display it said so and exited 1"
