#!/usr/bin/env bash
# "/S" on X among other clients, as a user meets them: a popup mapped after
# the saver started stays below it; a client that holds only the pointer or
# only the keyboard does not keep a movement, a key or a click from ending
# it; a screen that shrinks under the pointer (the server moves it) does not
# end it; a monitor that mirrors the primary one, or shows a part of it, gets
# no black cover over the saver; and the marquee, moving a pixel every
# millisecond, reaches the screen at most once per refresh.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"
clients="$BIN/x_clients"

start_saver() {
  "$BIN/tezsaver" /S 2>>"$E2E_TMP/err" &
  saver=$!
  wait_until 10 has_window tezsaver || fail "no saver window"
}
ends_by() {
  # shellcheck disable=SC2086
  xdotool $1
  ends_within 1 $saver
  [ "$status" = 0 ] || fail "$2: status $status: $(cat "$E2E_TMP/err")"
}
# Text pixels (neither black nor white) in the credit line's rows of the
# screenshot, over its left WIDTH pixels: the saver shows, uncovered.
credit_pixels() {
  local n
  n=$(convert "$1" -crop "${3:-400}x9+0+$(($2 - 9))" +repage -fill black -opaque white \
    -fill white +opaque black -format '%[fx:mean*w*h]' info:)
  echo "${n%.*}"
}

# --- A popup mapped over the saver, raising itself once more.
"$probe" root FF00FF
start_saver
wait_until 5 input_grabbed || fail "the saver took no hold of the input"
"$clients" popup 300x200+100+100 00FF00 >"$E2E_TMP/popup" &
popup=$!
popup_hidden() {
  import -window root "$E2E_TMP/shot.png"
  [ "$(pixels_not '#00FF00' "$E2E_TMP/shot.png" 300x200+100+100)" = $((300 * 200)) ]
}
wait_until 5 grep -q raised "$E2E_TMP/popup" || fail "the popup did not raise itself"
wait_until 2 popup_hidden || fail "the popup shows over the saver"
sleep 0.3
popup_hidden || fail "the popup came back over the saver"
kill -0 $saver || fail "the saver ended by itself under a popup"
ends_by "key a" "a key with a popup mapped"
kill $popup
wait $popup 2>/dev/null || true
echo "a popup mapped and raised after the start: stayed below the saver"

# --- Another client holds only the pointer, or only the keyboard.
for held in pointer keyboard; do
  for input in "mousemove_relative 1 0" "key a" "click 1"; do
    "$clients" hold $held >"$E2E_TMP/holder" &
    holder=$!
    wait_until 5 grep -q held "$E2E_TMP/holder" || fail "the helper holds no $held"
    start_saver
    sleep 0.3  # the saver asks for the grab and meets the helper's
    kill -0 $saver || fail "the saver ended by itself while the $held was held"
    ends_by "$input" "$input while another client holds the $held"
    kill $holder
    wait $holder 2>/dev/null || true
  done
  echo "another client holding only the $held: movement, key and click still end the saver"
done

# --- The screen shrinks under the pointer: the server moves it, no one did.
xrandr --newmode tez640x480 23.75 640 664 720 800 480 483 487 500 -hsync +vsync
xrandr --addmode screen tez640x480
xdotool mousemove 900 700
start_saver
wait_until 5 input_grabbed || fail "the saver took no hold of the input"
xrandr --output screen --mode tez640x480
shrunk() { [ "$(xdotool getmouselocation --shell | awk -F= '/^X=/{print $2}')" -lt 640 ]; }
wait_until 2 shrunk || fail "the pointer was not moved into the smaller screen"
sleep 0.5
kill -0 $saver || fail "the saver ended when the screen shrank under the pointer"
ends_by "mousemove_relative 1 0" "a movement after the screen shrank"
xrandr --output screen --mode 1024x768
echo "a screen shrinking under the pointer: the saver ran on, and a movement ended it"

# --- A monitor repeating the primary one, another showing a part of it.
xrandr --setmonitor main 1024/270x768/200+0+0 screen >/dev/null
xrandr --setmonitor mirror 1024/270x768/200+0+0 none >/dev/null
xrandr --setmonitor part 512/135x384/100+0+0 none >/dev/null
monitors() { [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $1" ]; }
wait_until 5 monitors 3 || fail "the monitors were not set: $(xrandr --listmonitors)"
start_saver
uncovered() {
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png")" = 0 ] &&
    [ "$(credit_pixels "$E2E_TMP/shot.png" 768)" -gt 20 ]
}
wait_until 5 uncovered || fail "the saver is covered on a mirrored monitor"
shown=$(xdotool search --onlyvisible --classname tezsaver | wc -l)
[ "$shown" = 1 ] || fail "$shown windows of ours shown: a cover for a mirror"
ends_by "key a" "a key with mirrored monitors"
xrandr --delmonitor mirror >/dev/null
xrandr --delmonitor part >/dev/null
echo "a mirrored monitor and one within the primary: no cover over the saver"

# --- The marquee's pictures: at most one per refresh of the 60 Hz screen.
copy=$E2E_TMP/copy
install_copy "$copy"
# Marquee ticks of 1 ms; the puzzle short, so that a marquee comes soon.
printf '[Anagrama]\nVelocidad=1\n[Puzle]\nVelocidad Horizontal=16\nVelocidad Vertical=11\nAncho=2\nAlto=2\nN\xfamero de Movimientos=1\n' \
  >"$copy/tezsaver.INI"
"$copy/tezsaver" /S &
saver=$!
wait_until 10 has_window tezsaver || fail "no saver window"
frames=$E2E_TMP/frames.txt
: >"$frames"
"$BIN/x_frames" "$(window_of tezsaver)" 60 >"$frames" &
recorder=$!
# A marquee's picture: the height of the small picture or of the banner
# (its width is the picture's and the way it moved since the last one).
marquee_pictures() {
  awk '$1 ~ /^[0-9]+$/ && ($5 == 117 || $5 == 130)' "$frames"
}
enough() { [ "$(marquee_pictures | wc -l)" -ge 400 ]; }
wait_until 50 enough || fail "no marquee crossing in 50 s: $(tail -n 5 "$frames")"
kill $recorder
wait $recorder 2>/dev/null || true
kill $saver
wait $saver 2>/dev/null || true
# Each crossing's pictures (a run of them with no other picture between)
# against the refreshes in the span they took: a loaded machine shows fewer,
# never more (a tenth and four pictures allowed for the server's own jitter).
verdict=$(awk '
  function close_run() {
    if (n >= 30) { runs++; if (n > 1.1 * (last - first) / 16.667 + 4) bad = bad " " n "/" int((last - first) / 16.667) }
    n = 0
  }
  $1 !~ /^[0-9]+$/ { next }
  $5 == 117 || $5 == 130 { if (n == 0) first = $1; last = $1; n++; next }
  { close_run() }
  END { close_run(); print runs + 0, (bad == "" ? "ok" : "too many:" bad) }' "$frames")
case $verdict in
  0\ *) fail "no whole marquee crossing recorded" ;;
  *\ ok) ;;
  *) fail "marquee crossings with more pictures than refreshes (pictures/refreshes): $verdict" ;;
esac
echo "marquee: ${verdict% *} crossings, none with more pictures than refreshes"
echo "ok"
