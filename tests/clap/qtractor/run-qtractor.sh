#!/bin/sh
# Qtractor 0.9.31 hosting the built CLAP plug-in, driven without a person: a session file
# given on its command line holds the plug-in on an audio track with a saved state (the
# state block with improve 80 and output -3.5); Qtractor restores it into the plug-in,
# saves the session on SIGUSR1 (its session-manager save), and the saved file must show
# the values the plug-in then reports and the same state. The saved session is opened
# again in a new Qtractor process, without its parameter list, so that only the state
# can bring the values back, and saved once more: the same values and state again.
# Qtractor runs on a private Xvfb server and a private JACK server (dummy driver), with the
# sequencer stand-in preloaded (these machines have no ALSA sequencer). Exit 77 (skipped)
# when Qtractor, JACK, Xvfb, perl or the ALSA headers are missing.
# Usage: run-qtractor.sh CLAP_FILE WORK_DIR
set -u
clap=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)

# Every wait is bounded: TERM at the limit, KILL 5 s later.
bounded() {
  limit=$1; shift
  timeout -k 5 "$limit" "$@"
}
stop() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "$1" 2>/dev/null || { wait "$1" 2>/dev/null; return 0; }
    sleep 0.5
  done
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
xvfb_pid=""
jack_pid=""
qtractor_pid=""
cleanup() {
  stop "$qtractor_pid"
  stop "$jack_pid"
  stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}

if [ -n "${HESTRAN_SKIP_HOST:-}" ]; then
  echo "SKIPPED: $HESTRAN_SKIP_HOST"
  exit 77
fi
for tool in qtractor jackd jack_lsp Xvfb perl cc; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (Debian packages qtractor, jackd2, xvfb, perl, gcc)"
    exit 77
  fi
done
if [ ! -f /usr/include/alsa/asoundlib.h ]; then
  echo "SKIPPED: the ALSA headers are not installed (Debian package libasound2-dev)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/home/.config/rncbc.org" "$work/run" "$work/clap" "$work/session"
chmod 700 "$work/run"
cp "$clap" "$work/clap/" || exit 1
cc -shared -fPIC -o "$work/fakeseq.so" "$here/FakeSequencer.c" || fail "the sequencer stand-in does not build"
# Qtractor reads its plug-in folders from its own configuration, not from CLAP_PATH.
cat > "$work/home/.config/rncbc.org/Qtractor.conf" <<CONF
[Plugins]
ClapPaths=$work/clap
Lv2Paths=
LadspaPaths=
DssiPaths=
Vst2Paths=
Vst3Paths=

[Options]
SessionDir=$work/session
CONF
HOME="$work/home"
XDG_RUNTIME_DIR="$work/run"
JACK_DEFAULT_SERVER="hestran-qtractor-$$"
export HOME XDG_RUNTIME_DIR JACK_DEFAULT_SERVER

# The X server picks a free display and names it on file descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jack.log" 2>&1 &
jack_pid=$!
for _ in $(seq 1 50); do
  bounded 5 jack_lsp > /dev/null 2>&1 && break
  sleep 0.2
done
bounded 5 jack_lsp > /dev/null 2>&1 || fail "the JACK server did not start"

# The state block the plug-in writes for improve 80 and output -3.5 (program 0), in
# Qtractor's form for a CLAP state: base64 of its compressed data (a 4-byte big-endian
# length, then zlib).
perl -MCompress::Zlib -MMIME::Base64 -e '
  my @values = (["input", "0"], ["improve", "80"], ["low", "35"], ["punch", "25"], ["clean", "35"],
                ["definition", "0"], ["character", "15"], ["mix", "100"], ["output", "-3.5"], ["bypass", "0"]);
  my $block = "__dpf_program__\0" . "0\0" . "__dpf_parameters_begin__\0";
  $block .= "$_->[0]\0$_->[1]\0" for @values;
  $block .= "__dpf_parameters_end__\0\xFE\0";
  print encode_base64(pack("N", length $block) . compress($block), "");
' > "$work/state.b64" || fail "perl could not write the state"

session="$work/session/hestran.qtr"
cat > "$session" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session name="hestran" version="0.9.31">
 <properties>
  <directory>$work/session</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
 </properties>
 <tracks>
  <track name="Beat" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <monitor>1</monitor>
   </state>
   <plugins>
    <plugin type="CLAP">
     <filename>$work/clap/$(basename "$clap")</filename>
     <index>0</index>
     <label>Quorvel_Hestran</label>
     <activated>1</activated>
     <configs>
      <config key="state">$(cat "$work/state.b64")</config>
     </configs>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
XML

# The saved session's value of a parameter, by its name.
param() {
  perl -ne 'print "$1\n" if /<param[^>]*name="'"$1"'"[^>]*>([^<]*)</' "$session" | head -n 1
}
# The saved session's state, as one line of base64.
saved_state() {
  perl -0777 -ne 'print "$1\n" if /<config key="state">\s*([^<]*?)\s*<\/config>/s' "$session" | tr -d ' \n'
}

# One Qtractor run: open the session, save it on SIGUSR1, quit on SIGTERM.
run_qtractor() {
  round=$1
  cp "$session" "$work/before-$round.qtr"
  LD_PRELOAD="$work/fakeseq.so" qtractor "$session" > "$work/qtractor-$round.log" 2>&1 &
  qtractor_pid=$!
  # Its engine's ports show that it runs; the session opens right after.
  for _ in $(seq 1 100); do
    bounded 5 jack_lsp 2>/dev/null | grep -q "^Qtractor:" && break
    kill -0 "$qtractor_pid" 2>/dev/null || fail "Qtractor ended before its engine started (round $round)"
    sleep 0.2
  done
  bounded 5 jack_lsp 2>/dev/null | grep -q "^Qtractor:" || fail "Qtractor's engine did not start (round $round)"
  sleep 3
  saved=no
  for _ in $(seq 1 10); do
    kill -USR1 "$qtractor_pid" 2>/dev/null || fail "Qtractor is gone (round $round)"
    sleep 2
    if ! cmp -s "$session" "$work/before-$round.qtr" && grep -q "<params>" "$session"; then
      saved=yes
      break
    fi
  done
  [ "$saved" = yes ] || fail "Qtractor did not save the session on SIGUSR1 (round $round)"
  cp "$session" "$work/saved-$round.qtr"
  stop "$qtractor_pid"
  qtractor_pid=""
}

check_saved() {
  round=$1
  mejorar=$(param Mejorar)
  salida=$(param Salida)
  echo "round $round: Mejorar $mejorar, Salida $salida"
  [ "$mejorar" = 80 ] || fail "round $round: the saved session holds Mejorar $mejorar, not 80"
  [ "$salida" = -3.5 ] || fail "round $round: the saved session holds Salida $salida, not -3.5"
  [ "$(saved_state)" = "$(cat "$work/state.b64")" ] \
    || fail "round $round: the saved state is not the block the plug-in read"
}

run_qtractor 1
check_saved 1

# Reopened without the parameter list: only the state brings the values back.
perl -0777 -i -pe 's/<params>.*?<\/params>//s' "$session"
grep -q "<params>" "$session" && fail "the parameter list could not be taken out"
run_qtractor 2
check_saved 2
echo "Qtractor: the plug-in's state was restored, reported and saved again in both rounds"
exit 0
