#!/usr/bin/env bash
# Several monitors on one X screen, of different sizes: "/S" runs on the
# primary one and covers every other with black, the pointer hidden on all;
# a movement, a key or a click with the pointer on another monitor ends the
# saver. A monitor that comes or goes while it runs is covered or let go.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"

own_display screens 1600x1000x24
export DISPLAY=$screens
"$probe" root FF00FF
# Three monitors: the primary one on the left, two smaller ones beside it,
# and a strip of the screen that is on none (the desktop shows there).
xrandr --setmonitor left 1024/270x768/200+0+0 screen >/dev/null
xrandr --setmonitor right 576/150x432/110+1024+0 none >/dev/null
xrandr --setmonitor below 400/100x232/60+1024+432 none >/dev/null
monitors() { [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $1" ]; }
wait_until 5 monitors 3 || fail "the monitors were not set: $(xrandr --listmonitors)"

# The screen as the saver should leave it: the primary monitor its own, the
# other two black, the strip on no monitor as the desktop was.
covered() {
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png" 1024x768+0+0)" = 0 ] || return 1
  [ "$(pixels_not black "$E2E_TMP/shot.png" 576x432+1024+0)" = 0 ] || return 1
  [ "$(pixels_not black "$E2E_TMP/shot.png" 400x232+1024+432)" = 0 ] || return 1
  [ "$(desktop_pixels "$E2E_TMP/shot.png" 176x232+1424+432)" = $((176 * 232)) ] || return 1
  [ "$(desktop_pixels "$E2E_TMP/shot.png" 1024x232+0+768)" = $((1024 * 232)) ]
}
start_saver() {
  "$BIN/tezsaver" /S 2>>"$E2E_TMP/err" &
  saver=$!
  wait_until 10 covered || fail "the monitors are not covered as they should be"
  wait_until 5 input_grabbed || fail "the saver took no hold of the input"
}

for input in "mousemove_relative 1 0" "key a" "click 1"; do
  for at in "1300 200" "1200 600"; do
    # shellcheck disable=SC2086
    xdotool mousemove $at
    start_saver
    [ "$("$probe" cursor)" = visible ] && fail "the pointer shows on the monitor at $at"
    kill -0 $saver || fail "the saver ended by itself"
    # shellcheck disable=SC2086
    xdotool $input
    ends_within 1 $saver
    [ "$status" = 0 ] || fail "$input at $at: status $status"
  done
  echo "$input with the pointer on another monitor: ended"
done
[ "$("$probe" cursor)" = visible ] || fail "the pointer stays hidden after the saver"

# A monitor taken away, then back, while the saver runs.
xdotool mousemove 500 400
start_saver
# Each window of the saver's says whose it is: found by the process, the
# form and the two covers, each with this machine and the product's name.
ours=$(xdotool search --onlyvisible --pid $saver)
[ "$(echo "$ours" | wc -l)" = 3 ] || fail "the saver's windows by its process: $ours"
for window in $ours; do
  xprop -id "$window" WM_CLIENT_MACHINE | grep -qF "\"$(hostname)\"" ||
    fail "window $window: $(xprop -id "$window" WM_CLIENT_MACHINE)"
  xprop -id "$window" _NET_WM_NAME | grep -qF '"Protector de pantalla da TEZ"' ||
    fail "window $window: $(xprop -id "$window" _NET_WM_NAME)"
done
xrandr --delmonitor below >/dev/null
strip_free() {
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png" 400x232+1024+432)" = $((400 * 232)) ]
}
wait_until 10 strip_free || fail "the monitor taken away stays covered"
xrandr --setmonitor below 400/100x232/60+1024+432 none >/dev/null
wait_until 10 covered || fail "the monitor that came back is not covered"
kill -0 $saver || fail "the saver ended on a monitor's change"
xdotool key space
ends_within 1 $saver
[ "$status" = 0 ] || fail "status $status"
echo "a monitor taken away and back: let go, then covered again"
echo "ok"
