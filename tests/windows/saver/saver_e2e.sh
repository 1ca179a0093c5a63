#!/usr/bin/env bash
# "/S" under Wine on a screen of 640 x 480: the window shows the puzzle and the
# marquee, as the Linux program does (white margins, the black grid, the grey
# credit line at the bottom-left; the black screen that a picture crosses); a
# second copy ends at once; a key, and a one-pixel movement of the pointer,
# each end it with status 0.
set -euo pipefail
BIN=$1 WINE=$2
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_saver "$copy"
# Quick ticks and a short shuffle of long steps, so that both effects come
# soon: each step of a slide takes a refresh of the display, and a vertical
# slide of a 157-pixel tile (its steps brought down to 1 pixel) seconds.
printf '[Anagrama]\r\nVelocidad=2\r\n[Puzle]\r\nVelocidad Horizontal=40\r\nN\372mero de Movimientos=3\r\n' >"$copy/Tezsaver.INI"

xdotool mousemove 320 240
start_saver() {
  "$WINE" "$copy/Tezsaver.scr" /S &
  saver=$!
  wait_until 20 has_saver_window || fail "no saver window"
  # Its first effect has begun (the credit line is printed), so the window
  # has long taken the pointer's place as its first position.
  wait_until 20 running || fail "the saver shows no credit line"
}

# The puzzle: the area above the credit line (640 x 471) holds white margin
# tiles, its top row and left column are grid lines, the picture is there,
# and the band below holds the credit line in grey from the left.
top='640x471+0+0'
band='640x9+0+471'
grey='r==g && g==b && r>0.15 && r<0.85'
credit_line() { [ "$(count_pixels "$1" "$band" "$grey")" -gt 20 ] &&
  [ "$(count_pixels "$1" '4x9+0+471' "$grey")" -gt 0 ]; }
puzzle_shown() {
  [ "$(count_pixels "$1" "$top" 'r==1 && g==1 && b==1')" -gt 40000 ] &&
    [ "$(count_pixels "$1" '640x1+0+0' 'r+g+b>0')" = 0 ] &&
    [ "$(count_pixels "$1" '1x471+0+0' 'r+g+b>0')" = 0 ] &&
    [ "$(count_pixels "$1" "$top" 'abs(r-g)+abs(g-b)>0.3')" -gt 20000 ] &&
    credit_line "$1"
}
running() {
  import -window root "$E2E_TMP/start.png" && credit_line "$E2E_TMP/start.png"
}
# The marquee: black above the credit line but for one picture, dark blue
# and white, crossing it.
marquee_shown() {
  local lit
  lit=$(count_pixels "$1" "$top" 'r+g+b>0')
  [ "$lit" -gt 2000 ] && [ "$lit" -lt 72000 ] &&
    [ "$(count_pixels "$1" "$top" 'b>r+0.2')" -gt 1000 ] && credit_line "$1"
}

start_saver
seen_puzzle=0 seen_marquee=0
deadline=$((SECONDS + 120))
while [ $((seen_puzzle * seen_marquee)) = 0 ] && [ $SECONDS -lt $deadline ]; do
  import -window root "$E2E_TMP/screen.png"
  if [ $seen_puzzle = 0 ] && puzzle_shown "$E2E_TMP/screen.png"; then
    seen_puzzle=1
    cp "$E2E_TMP/screen.png" "$E2E_TMP/puzzle.png"
  elif [ $seen_marquee = 0 ] && marquee_shown "$E2E_TMP/screen.png"; then
    seen_marquee=1
  fi
done
[ $seen_puzzle = 1 ] || fail "no puzzle seen in two minutes"
[ $seen_marquee = 1 ] || fail "no marquee seen in two minutes"

# A second copy ends at once, silently; the first goes on.
status=0
timeout 20 "$WINE" "$copy/Tezsaver.scr" /S || status=$?
[ $status = 0 ] || fail "the second copy ended with status $status"
kill -0 $saver || fail "the first copy ended with the second"

# The key goes to the window with the keyboard's focus: the saver's.
xdotool windowfocus --sync "$(saver_window)" 2>/dev/null || true
xdotool key shift
wine_await $saver "after a key"
[ $status = 0 ] || fail "status $status after a key"

start_saver
xdotool mousemove_relative 1 0
wine_await $saver "after a movement of one pixel"
[ $status = 0 ] || fail "status $status after a movement of one pixel"
[ "$(tr -d '\r' <"$copy/Tezsaver.INI" | grep -c .)" = 5 ] || fail "the saver wrote the profile"
echo "ok"
