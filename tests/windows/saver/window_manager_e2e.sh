#!/usr/bin/env bash
# "/S" under a window manager (openbox, started by wine_x.sh --wm): the
# manager makes the saver's window the active one, over the whole screen and
# with no task-bar entry, so that a key pressed without choosing a window
# first reaches it and ends the saver with status 0.
set -euo pipefail
BIN=$1 WINE=$2
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_saver "$copy"

active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '/window id/ {print $NF}'; }
saver_active() { [ "$(($(active_window)))" = "$(saver_window)" ]; }

xdotool mousemove 320 240
"$WINE" "$copy/Tezsaver.scr" /S &
saver=$!
wait_until 20 has_saver_window || fail "no saver window"
wait_until 10 saver_active || fail "the window manager did not make the saver's window active"
state=$(xprop -id "$(saver_window)" _NET_WM_STATE)
for wanted in _NET_WM_STATE_FULLSCREEN _NET_WM_STATE_SKIP_TASKBAR; do
  [[ $state == *$wanted* ]] || fail "the saver's window is not $wanted: $state"
done
xdotool key shift
wine_await $saver "after a key"
[ $status = 0 ] || fail "status $status after a key"
echo "ok"
