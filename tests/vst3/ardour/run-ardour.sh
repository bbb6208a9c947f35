#!/bin/sh
# Ardour 7.3, headless on its Dummy backend, hosting the built VST3 bundle: scan, create a
# session with the plug-in, select a factory program through the host (it must not hang),
# set controls, record a take, save, and reload in a new process; then replace the take by
# a test signal, export the session with ardour7-export and compare the result with the
# renderer's for the same program and settings. In a second session, Ardour lists the
# factory preset files from the plug-in's presets folder beside its program list and loads
# one. In a third, controls set while the engine is stopped are saved and reopened.
# Exit 77 (skipped) without Ardour.
# Usage: run-ardour.sh BUNDLE WORK_DIR WAVTOOL RENDERER PRESET_DIR
set -u
bundle=$1
work=$2
wavtool=$3
renderer=$4
presets=$5
here=$(cd "$(dirname "$0")" && pwd)
libdir=/usr/lib/ardour7
# Every program runs under a time limit: TERM at the limit, KILL 10 s later if it does not
# go, so that no wait of this script is without bound. A program killed either way
# exits with 124 or 137.
bounded() {
  limit=$1; shift
  timeout -k 10 "$limit" "$@"
}
timed_out() {
  [ "$1" -eq 124 ] || [ "$1" -eq 137 ]
}

if [ -n "${HESTRAN_SKIP_HOST:-}" ]; then
  echo "SKIPPED: $HESTRAN_SKIP_HOST"
  exit 77
fi
if ! command -v ardour7-lua >/dev/null 2>&1 || [ ! -x "$libdir/ardour-vst3-scanner" ]; then
  echo "SKIPPED: Ardour 7 (Debian package ardour) is not installed"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/home/.vst3" "$work/home/.config/ardour7" "$work/sessions"
HOME="$work/home"
export HOME
# The Dummy backend is hidden unless the configuration shows it.
cat > "$HOME/.config/ardour7/config" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
XML
cp -r "$bundle" "$HOME/.vst3/" || exit 1
# Where Ardour looks for a VST3 plug-in's preset files on Linux (and saves the user's own):
# ~/.vst3/presets/VENDOR/PLUG-IN NAME, which is where ./setup.sh install puts them.
mkdir -p "$HOME/.vst3/presets/Quorvel/Quorvel Hestran"
cp "$presets"/*.vstpreset "$HOME/.vst3/presets/Quorvel/Quorvel Hestran/" || exit 1
# The scanner's cache ignores files newer than the scan.
find "$HOME/.vst3" -exec touch -d '-30 seconds' {} +
(cd "$libdir" && LD_LIBRARY_PATH="$libdir" bounded 60 ./ardour-vst3-scanner -f "$HOME/.vst3/$(basename "$bundle")") \
  > "$work/scan.log" 2>&1
if ! grep -q "Found Plugin: Quorvel Hestran" "$work/scan.log"; then
  echo "the scanner did not find the plug-in:"; cat "$work/scan.log"; exit 1
fi

session="$work/sessions/hestran"
stopped="$work/sessions/stopped"
for step in create-session reload-session load-preset-file edit-engine-stopped reopen-edited; do
  case $step in
    create-session) target=$session; expected=CREATED ;;
    reload-session) target=$session; expected=RESTORED ;;
    load-preset-file) target="$work/sessions/presets"; expected="PRESET LOADED" ;;
    edit-engine-stopped) target=$stopped; expected=EDITED ;;
    reopen-edited) target=$stopped; expected="EDITS KEPT" ;;
  esac
  cat "$here/common.lua" "$here/$step.lua" | sed "s|@SESSION_DIR@|$target|g" > "$work/$step.lua"
  # A hang (a deadlock between host and plug-in) ends in the time limit. The script's
  # lines are read from its own output only: Ardour's threads write their messages to the
  # error stream in pieces (libxml's about a damaged MIDNAM file of the package, say),
  # which in a shared file can land in the middle of the script's last line.
  bounded 120 ardour7-lua "$work/$step.lua" > "$work/$step.log" 2> "$work/$step.err"
  status=$?
  if timed_out $status; then
    echo "$step: Ardour hung (killed after 120 s)"; tail -20 "$work/$step.log" "$work/$step.err"; exit 1
  fi
  if ! grep -qx "$expected" "$work/$step.log"; then
    echo "$step failed (exit $status):"; tail -20 "$work/$step.log" "$work/$step.err"; exit 1
  fi
  echo "$step: $expected"
done

# A session carries the component's state block (base64 in the session file). The text
# stored after KEY in the block of session file FILE.
stored() {
  sed -n 's/.*<chunk>\([^<]*\)<\/chunk>.*/\1/p' "$1" | head -1 | base64 -d 2>/dev/null \
    | tr '\000' '\n' | grep -a -A1 -x "$2" | tail -1
}
# The component took the program chosen through the host as its own, and the edited values.
program=$(stored "$session/hestran.ardour" __dpf_program__)
low=$(stored "$session/hestran.ardour" low)
if [ "$program" != 2 ] || [ "$low" != 61.25 ]; then
  echo "the saved state block holds program '$program' and low '$low', expected 2 and 61.25"; exit 1
fi
echo "state block: program 2, low 61.25"
# With the engine stopped no block carried the edits: the component has them from the
# controller (Ardour's own port list holds them as well, but a reopened session takes the
# block's values).
low=$(stored "$stopped/stopped.ardour" low)
output=$(stored "$stopped/stopped.ardour" output)
if [ "$low" != 61.25 ] || [ "$output" != -3.5 ]; then
  echo "the state block saved with the engine stopped holds low '$low' and output '$output', expected 61.25 and -3.5"; exit 1
fi
echo "state block saved with the engine stopped: low 61.25, output -3.5"

# The take becomes the test signal; the export must match the renderer's output for the
# program and the two settings the session holds. A live host hands the plug-in its values
# after processing has started, so they glide from the defaults, as --glide renders them.
# When each value lands differs from run to run, and the engine's smoothing settles within
# a float step of its target along slightly different paths: runs differ from the renderer
# by up to about 6e-5. A tolerance of 3e-4 still tells a 0.1 dB output error (5.6e-3), a
# low setting 1.25 points off (4.5e-4) or the wrong program (2.2e-2).
takes="$session/interchange/hestran/audiofiles"
left=$(ls "$takes"/*%L.wav 2>/dev/null | head -1)
right=$(ls "$takes"/*%R.wav 2>/dev/null | head -1)
if [ -z "$left" ] || [ -z "$right" ]; then
  echo "no recorded take in $takes"; ls -l "$takes"; exit 1
fi
bounded 60 "$wavtool" place "$left" "$right" "$work/signal.wav" || exit 1
bounded 120 "$renderer" "$work/signal.wav" "$work/expected.wav" --program 3 --set low=61.25 --set output=-3.5 --glide --float \
  > "$work/render.log" 2>&1 || { cat "$work/render.log"; exit 1; }
# On a busy machine Ardour 7.3's export can hang by itself: its main thread waits in
# Session::start_audio_export for the butler, which is blocked in its own transport work,
# while the plug-in's code is on no thread's stack (seen with gdb, about once in ten runs
# under full load). Such a hang is retried once; a second one fails the test.
for attempt in 1 2; do
  rm -f "$work/exported.wav"
  bounded 60 ardour7-export -b float -o "$work/exported.wav" "$session" hestran > "$work/export.log" 2>&1
  status=$?
  timed_out $status || break
  echo "ardour7-export hung (attempt $attempt, killed after 60 s)"
done
if timed_out $status; then
  echo "ardour7-export hung twice:"; tail -20 "$work/export.log"; exit 1
fi
if [ ! -s "$work/exported.wav" ]; then
  echo "ardour7-export wrote nothing:"; tail -20 "$work/export.log"; exit 1
fi
bounded 60 "$wavtool" compare "$work/exported.wav" "$work/expected.wav" 3e-4 || exit 1
echo "export: matches the renderer's output"
