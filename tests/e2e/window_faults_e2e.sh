#!/usr/bin/env bash
# The faults a desktop brings to "/S". SIGTERM, SIGINT and SIGHUP end it
# within a second by that same signal; the saver's window destroyed by
# another client and the X server killed each end it within a second with
# status 0; every time the pointer is shown again and the lock free.
# Another client holding the keyboard and the pointer does not leave a
# screen that cannot be dismissed: a key, one pixel of movement or a click
# still ends the saver, and it takes the grab once the other client lets go.
# A change of the screen's size is followed at once, credit line included.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"
"$probe" root FF00FF
xdotool mousemove 500 400

start_saver() {
  # SIGINT as a terminal would send it: a background job starts with it
  # ignored, and the saver keeps a signal it was started with ignored.
  env --default-signal=INT "$BIN/tezsaver" /S 2>>"$E2E_TMP/err" &
  saver=$!
  wait_until 10 has_window tezsaver || fail "no saver window: $(cat "$E2E_TMP/err")"
}
screen_covered() {
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png")" = 0 ]
}
# After a saver ended (with status 0, or the one given): the pointer shows
# and a new copy takes the lock.
ended_cleanly() {
  local what=$1
  [ "$status" = "${2:-0}" ] || fail "$what: status $status: $(cat "$E2E_TMP/err")"
  [ "$("$probe" cursor)" = visible ] || fail "$what: the pointer stays hidden"
}

for signal in TERM INT HUP; do
  start_saver
  wait_until 5 input_grabbed || fail "SIG$signal: the saver took no hold of the input"
  kill -s "$signal" $saver
  ends_within 1 $saver
  # Ended by the signal itself, as a shell reports it.
  ended_cleanly "SIG$signal" $((128 + $(kill -l "$signal")))
  echo "SIG$signal: ended in $took_ms ms"
done

start_saver
"$probe" destroy "$(window_of tezsaver)"
ends_within 1 $saver
ended_cleanly "window destroyed"
echo "window destroyed by another client: ended in $took_ms ms"

# --- Another client holds the keyboard and the pointer.
# hold_input: a client that holds them, until kill $holder.
hold_input() {
  "$probe" hold-grab >"$E2E_TMP/holder" &
  holder=$!
  wait_until 5 grep -q held "$E2E_TMP/holder" || fail "the helper holds no grab"
}
for input in "key a" "mousemove_relative 1 0" "click 1"; do
  hold_input
  start_saver
  wait_until 5 screen_covered || fail "the saver does not cover the screen"
  kill -0 $saver || fail "the saver ended by itself while the input was held"
  # shellcheck disable=SC2086
  xdotool $input
  ends_within 1 $saver
  ended_cleanly "$input while another client holds the input"
  echo "$input while another client holds the input: ended in $took_ms ms"
  kill $holder
  wait $holder 2>/dev/null || true
done
hold_input
start_saver
sleep 0.5  # the saver asks for the grab and meets the helper's
kill $holder
wait $holder 2>/dev/null || true
wait_until 10 input_grabbed || fail "the saver did not take the input once it was free"
xdotool key space
ends_within 1 $saver
ended_cleanly "the grab taken later"

# --- The screen changes size under the saver: 800 x 600, then back.
xrandr --newmode tez800x600 38.25 800 832 912 1024 600 603 607 624 -hsync +vsync
xrandr --addmode screen tez800x600
# Text pixels (neither black nor white) in the credit line's rows.
credit_pixels() {
  local n
  n=$(convert "$1" -crop "400x9+0+$(($2 - 9))" +repage -fill black -opaque white \
    -fill white +opaque black -format '%[fx:mean*w*h]' info:)
  echo "${n%.*}"
}
window_size() {
  xdotool getwindowgeometry --shell "$(window_of tezsaver)" |
    awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w "x" h}'
}
window_is() { [ "$(window_size)" = "$1" ]; }
screen_follows() {
  local size=$1 height=${1#*x}
  import -window root "$E2E_TMP/resized.png"
  [ "$(identify -format '%wx%h' "$E2E_TMP/resized.png")" = "$size" ] || return 1
  [ "$(desktop_pixels "$E2E_TMP/resized.png")" = 0 ] || return 1
  [ "$(credit_pixels "$E2E_TMP/resized.png" "$height")" -gt 20 ]
}
start_saver
wait_until 5 input_grabbed || fail "the saver took no hold of the input"
for mode in tez800x600:800x600 1024x768:1024x768; do
  xrandr --output screen --mode "${mode%%:*}"
  start=$(date +%s%N)
  wait_until 10 window_is "${mode#*:}" || fail "the saver's window is $(window_size) on a ${mode#*:} screen"
  took_ms=$((($(date +%s%N) - start) / 1000000))
  wait_until 10 screen_follows "${mode#*:}" ||
    fail "the saver does not cover the ${mode#*:} screen with its credit line"
  echo "screen at ${mode#*:}: the window took its size within $took_ms ms, covered, credit line shown"
done
kill -0 $saver || fail "the saver ended on the change of size"
xdotool mousemove_relative 1 0
ends_within 1 $saver
ended_cleanly "after the changes of size"

# --- The X server goes away under the saver.
own_display dying 640x480x24
DISPLAY=$dying "$BIN/tezsaver" /S 2>>"$E2E_TMP/err" &
saver=$!
dying_window() { [ -n "$(DISPLAY=$dying xdotool search --onlyvisible --classname tezsaver 2>/dev/null)" ]; }
wait_until 10 dying_window || fail "no saver window on the second display"
kill_display dying $saver
echo "X server killed: ended in $took_ms ms"
echo "ok"
