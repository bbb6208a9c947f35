#!/usr/bin/env bash
# jalv hosts the LV2 bundle on a private JACK server (dummy driver, no sound card): a control
# set on its command line is in force, and a tone from a metronome fed into the plug-in shows on
# its input meter, so the plug-in runs block by block in a real-time host.
set -euo pipefail
bundle=$1
for tool in jackd jalv jack_metro jack_connect jack_wait; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

source "$(dirname "${BASH_SOURCE[0]}")/stop-process.sh"

work=$(mktemp -d)
server="hestran-test-$$"
# Clients first, then their server; each gets a grace period, then SIGKILL.
cleanup() {
    exec 3>&-
    stop_process "${jalv_pid:-}"
    stop_process "${metro_pid:-}"
    stop_process "${jackd_pid:-}"
    rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/lv2"
cp -r "$bundle" "$work/lv2/"
export LV2_PATH="$work/lv2" JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1

jackd -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null || { cat "$work/jackd.log"; echo "FAILED: the JACK server did not start"; exit 1; }

jack_metro -b 60 -D 990 -a 1 -d 1 -f 220 -A 0.5 -n metro >/dev/null 2>&1 &
metro_pid=$!

mkfifo "$work/commands"
jalv -c improve=80 urn:quorvel:hestran <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"

connected=no
for _ in $(seq 50); do
    if timeout -k 2 5 jack_connect metro:60_bpm "Quorvel Hestran:lv2_audio_in_1" 2>/dev/null; then connected=yes; break; fi
    sleep 0.1
done
[ "$connected" = yes ] || { cat "$work/jalv.log"; echo "FAILED: could not connect the click to the plug-in"; exit 1; }

sleep 1.5
echo monitors >&3
sleep 0.5
echo quit >&3
exec 3>&-
wait_for_exit "$jalv_pid" 10 || echo "note: jalv did not quit within 10 s"
stop_process "$jalv_pid"
jalv_pid=

cat "$work/jalv.log"
grep -q '^improve = 80\.000000' "$work/jalv.log" || { echo "FAILED: improve was not set to 80"; exit 1; }
peak=$(grep -o 'in_peak = [-0-9.]*' "$work/jalv.log" | tail -n 1 | cut -d' ' -f3)
[ -n "$peak" ] || { echo "FAILED: jalv printed no input meter"; exit 1; }
awk -v p="$peak" 'BEGIN { exit !(p > -40.0 && p <= 12.0) }' || { echo "FAILED: input meter $peak dB: the click did not arrive"; exit 1; }
echo "PASSED: input meter $peak dBFS with the click connected"
