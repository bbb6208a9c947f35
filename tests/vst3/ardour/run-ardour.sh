#!/bin/sh
# Ardour 7.3, headless on its Dummy backend, hosting the built VST3 bundle: scan, create a
# session with the plug-in, select a factory program through the host (it must not hang),
# set controls, save, and reload in a new process. Exit 77 (skipped) without Ardour.
# Usage: run-ardour.sh BUNDLE WORK_DIR
set -u
bundle=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
libdir=/usr/lib/ardour7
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
# The scanner's cache ignores files newer than the scan.
find "$HOME/.vst3" -exec touch -d '-30 seconds' {} +
(cd "$libdir" && LD_LIBRARY_PATH="$libdir" timeout 60 ./ardour-vst3-scanner -f "$HOME/.vst3/$(basename "$bundle")") \
  > "$work/scan.log" 2>&1
if ! grep -q "Found Plugin: Quorvel Hestran" "$work/scan.log"; then
  echo "the scanner did not find the plug-in:"; cat "$work/scan.log"; exit 1
fi

session="$work/sessions/hestran"
for step in create-session reload-session; do
  sed "s|@SESSION_DIR@|$session|g" "$here/$step.lua" > "$work/$step.lua"
  # A hang (a deadlock between host and plug-in) ends in the timeout.
  timeout 120 ardour7-lua "$work/$step.lua" > "$work/$step.log" 2>&1
  status=$?
  if [ $status -eq 124 ]; then
    echo "$step: Ardour hung (killed after 120 s)"; tail -20 "$work/$step.log"; exit 1
  fi
  expected=CREATED
  [ "$step" = reload-session ] && expected=RESTORED
  if ! grep -qx "$expected" "$work/$step.log"; then
    echo "$step failed (exit $status):"; tail -20 "$work/$step.log"; exit 1
  fi
  echo "$step: $expected"
done
