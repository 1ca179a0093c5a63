#!/usr/bin/env bash
# "/S" covers the whole screen, hides the pointer, and ends with status 0 on
# one pixel of pointer movement, on a key, and on a click.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"

# The "desktop": a colour that no picture of the saver holds.
"$probe" root FF00FF
xdotool mousemove 500 400
[ "$("$probe" cursor)" = visible ] || fail "the pointer is hidden before the saver starts"

start_saver() {
  "$BIN/tezsaver" /S &
  saver=$!
  wait_until 10 has_window tezsaver || fail "no saver window"
  # The grab is taken once the window is mapped.
  wait_until 5 input_grabbed || fail "the saver took no hold of the input"
}

start_saver
read -r width height < <(xdotool getwindowgeometry --shell "$(window_of tezsaver)" |
  awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
[ "$width $height" = "1024 768" ] || fail "the window is $width x $height"
import -window root "$E2E_TMP/screen.png"
desktop=$(convert "$E2E_TMP/screen.png" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
  -format '%[fx:mean*w*h]' info:)
[ "${desktop%.*}" = 0 ] || fail "$desktop pixels of the desktop show"
[ "$("$probe" cursor)" = hidden ] || fail "the pointer shows over the saver"
kill -0 $saver || fail "the saver ended by itself"
xdotool mousemove_relative 1 0
await $saver; [ $status = 0 ] || fail "status after a mouse movement"
[ "$("$probe" cursor)" = visible ] || fail "the pointer stays hidden after the saver"

start_saver
xdotool key shift
await $saver; [ $status = 0 ] || fail "status after a key"

start_saver
xdotool click 3
await $saver; [ $status = 0 ] || fail "status after a click"
echo "ok"
