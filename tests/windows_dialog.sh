#!/usr/bin/env bash
# Drives velkin.exe's real open-file dialog under Wine on a virtual X display:
# a typed file name is converted; Escape ends the run with the usage lines.
# Usage: windows_dialog.sh WINE64 VELKIN_EXE RUN_DIR   (WINEPREFIX etc. in the environment)
# RUN_DIR is the same folder on every run: the dialog opens in the folder it
# showed last, and a chosen file makes its folder the current directory.
set -u
wine=$1 velkin=$2 run=$3
deadline=60

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

exec 3<> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
[ "$DISPLAY" != ":" ] || fail "Xvfb did not start"

# A Wine prefix of this test's own: the one the other tests share runs with no
# display, and Wine keeps the display its prefix started with.
export WINEPREFIX=$run-prefix
"$wine" cmd /c exit >/dev/null 2>&1

# Runs velkin.exe without arguments in $run, answers its dialog with the
# keys given, and waits for it to end.
answer_dialog() {
  mkdir -p "$run" && cd "$run" && rm -f ./* || exit 1
  printf '[Flag]\r\nMaxFlags=2\r\n' > svs.cfg
  timeout $((deadline * 2)) "$wine" "$velkin" > out.txt 2> err.txt &
  local pid=$! window= i
  for i in $(seq 1 $((deadline * 10))); do
    window=$(xdotool search --name '^Open$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no dialog within ${deadline}s"
  for i in $(seq 1 $((deadline * 10))); do
    xdotool windowfocus --sync "$window" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && break
    sleep 0.1
  done
  "$@"
  wait "$pid"
  status=$?
  tr -d '\r' < out.txt > stdout.txt
}

# A full path (Wine's drive Z: is the root of the file system).
answer_dialog sh -c 'xdotool type --delay 20 "Z:$(pwd | tr / "\\\\")\\svs.cfg" && xdotool key Return'
[ "$status" = 0 ] || fail "chosen file: status $status, stdout: $(cat stdout.txt)"
grep -qx 'generating map name from .cfg name.' stdout.txt || fail "stdout: $(cat stdout.txt)"
head -n 1 arena.conf | grep -qF "; put this file and Z:$(pwd | tr / '\\')\\svs.cfg in arenas/" ||
  fail "arena.conf begins: $(head -n 1 arena.conf)"
sed -n 3p arena.conf | grep -qx $'#include svs.cfg\r' || fail "include line: $(sed -n 3p arena.conf)"
echo "chosen file converted"

answer_dialog xdotool key Escape
[ "$status" = 1 ] || fail "cancelled: status $status"
tail -n 2 stdout.txt | grep -q '^usage:   .*velkin.exe <server.cfg> \[<mapname.lvl>\]$' ||
  fail "cancelled: stdout $(cat stdout.txt)"
[ ! -e arena.conf ] || fail "cancelled: arena.conf was written"
echo "cancel shows the usage lines"
