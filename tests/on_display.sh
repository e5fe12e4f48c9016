#!/usr/bin/env bash
# Runs a Windows program under Wine on a virtual X display of its own, in a
# Wine prefix kept for such runs (Wine keeps the display its prefix started
# with), and ends with the program's exit status.
# Usage: on_display.sh WINE64 PREFIX PROGRAM [ARGUMENT...]   (WINEDEBUG etc. in the environment)
set -u
wine=$1 prefix=$2
shift 2

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
[ "$DISPLAY" != ":" ] || { echo "FAIL: Xvfb did not start"; exit 1; }

export WINEPREFIX=$prefix
"$wine" cmd /c exit >/dev/null 2>&1
"$wine" "$@"
