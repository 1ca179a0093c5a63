#!/usr/bin/env bash
# "/S" as the X screen-saver daemons host it: XSCREENSAVER_WINDOW names a
# window the daemon made (x_probe makes them here), and the saver draws into
# it at its size with its credit line, maps no top-level window of its own,
# takes no grab, leaves the pointer alone and ignores input (the daemon owns
# it), follows the window's size, and ends within a second: by SIGTERM itself
# on SIGTERM, with status 0 when the window is destroyed and when the X
# server goes away. The daemons' settings programs give the window after
# "/S" instead ("--window-id ID", "-window-id ID"), with the same results.
# A screen's root window, given either way, gets the saver's own windows,
# which take the input and end on it.
# A daemon runs a copy per monitor: three copies on three windows run at
# once, and a second copy on the same window ends at once. A variable that is
# no window id, or names no window, ends "/S" with status 2 and a line.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"
"$probe" root FF00FF
xdotool mousemove 1000 700

# test_window NAME WxH+X+Y: a daemon's window; its id in NAME, the x_probe
# that keeps it in NAME_PID (killing it takes the window away).
test_window() {
  local file="$E2E_TMP/window.$RANDOM"
  "$probe" window "$2" >"$file" 2>>"$E2E_TMP/probe.err" &
  printf -v "$1_PID" '%s' $!
  wait_until 5 test -s "$file" || fail "no test window $2"
  printf -v "$1" '%s' "$(cat "$file")"
}
# The mapped top-level windows.
viewable_toplevels() {
  local id
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then echo "$id"; fi
  done | sort
}
# covered WxH+X+Y: the window's area shows the saver, credit line included:
# none of the desktop, and text pixels (neither black nor white) in the
# bottom 9 rows' left part.
covered() {
  local geometry=$1 w h x y
  IFS='x+' read -r w h x y <<<"$geometry"
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png" "$geometry")" = 0 ] || return 1
  local text
  text=$(convert "$E2E_TMP/shot.png" -crop "$((w / 2))x9+$x+$((y + h - 9))" +repage \
    -fill black -opaque white -fill white +opaque black -format '%[fx:mean*w*h]' info:)
  [ "${text%.*}" -gt 20 ]
}
# hosted WINDOW [FORM]: the saver in the window, given as FORM says: env
# (XSCREENSAVER_WINDOW, the default), hex (--window-id 0x...) or decimal
# (-window-id ...).
hosted() {
  case ${2:-env} in
    env) XSCREENSAVER_WINDOW=$1 "$BIN/tezsaver" /S 2>>"$E2E_TMP/err" & ;;
    hex) "$BIN/tezsaver" /S --window-id "$(printf '0x%x' "$1")" 2>>"$E2E_TMP/err" & ;;
    decimal) "$BIN/tezsaver" /S -window-id "$(($1))" 2>>"$E2E_TMP/err" & ;;
  esac
  saver=$!
}
# The signal's own status, as a shell reports a process it ended.
sigterm_status=$((128 + $(kill -l TERM)))

before=$(viewable_toplevels)
for entry in 640x480+50+60:env 400x300+600+200:hex 320x200+100+500:decimal; do
  geometry=${entry%:*}
  test_window host "$geometry"
  desktop_before=$(import -window root png:- | desktop_pixels png:-)
  hosted "$host" "${entry#*:}"
  wait_until 10 covered "$geometry" || fail "$geometry: the saver does not draw into the window"
  # Around the window the desktop is as it was.
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png")" = "$desktop_before" ] ||
    fail "$geometry: the saver draws outside its window"
  now=$(viewable_toplevels)
  [ "$now" = "$(printf '%s\n' $before "$host" | sort)" ] ||
    fail "$geometry: top-level windows were mapped: $(comm -13 <(echo "$before") <(echo "$now"))"
  [ "$("$probe" grabbed)" = free ] || fail "$geometry: the saver grabbed the input"
  IFS='x+' read -r _ _ x y <<<"$geometry"
  xdotool mousemove $((x + 20)) $((y + 20))
  xdotool mousemove_relative 5 5 key a click 1
  [ "$("$probe" cursor)" = visible ] || fail "$geometry: the pointer was hidden"
  sleep 0.5  # the input has had its chance to end the saver
  kill -0 $saver || fail "$geometry: the saver ended on input: $(cat "$E2E_TMP/err")"
  kill -TERM $saver
  ends_within 1 $saver
  [ "$status" = "$sigterm_status" ] || fail "$geometry: status $status after SIGTERM"
  echo "hosted in $geometry (${entry#*:}): drawn, no window of its own, no grab; SIGTERM ended it in $took_ms ms"
  kill "$host_PID"
  wait "$host_PID" 2>/dev/null || true
done

# --- The window changes size, then goes.
test_window host 640x480+50+60
hosted "$host"
wait_until 10 covered 640x480+50+60 || fail "no saver in the window"
xdotool windowsize "$host" 400 300
wait_until 10 covered 400x300+50+60 || fail "the saver does not follow the window to 400 x 300"
xdotool windowsize "$host" 700 500
wait_until 10 covered 700x500+50+60 || fail "the saver does not follow the window to 700 x 500"
"$probe" destroy "$host"
ends_within 1 $saver
[ "$status" = 0 ] || fail "status $status after the window was destroyed"
echo "the window resized twice: followed; destroyed: the saver ended in $took_ms ms"
kill "$host_PID"
wait "$host_PID" 2>/dev/null || true

# --- A copy per monitor, and one copy per window.
savers=()
for geometry in 300x200+0+0 300x200+320+0 300x200+640+0; do
  test_window host "$geometry"
  hosts+=("$host_PID")
  hosted "$host"
  savers+=($saver)
  windows+=("$host")
done
for geometry in 300x200+0+0 300x200+320+0 300x200+640+0; do
  wait_until 10 covered "$geometry" || fail "three copies: $geometry is not drawn"
done
hosted "${windows[1]}"
ends_within 2 $saver
[ "$status" = 0 ] || fail "a second copy on the same window: status $status"
for saver in "${savers[@]}"; do kill -0 "$saver" || fail "three copies: one ended"; done
kill -TERM "${savers[@]}"
for saver in "${savers[@]}"; do
  ends_within 1 "$saver"
  [ "$status" = "$sigterm_status" ] || fail "three copies: status $status"
done
kill "${hosts[@]}"
echo "three copies on three windows ran at once; a second copy on one of them ended at once"

# --- The variable names nothing usable.
for value in "garbage" "0x" "-5" "0x7ffffff0" "4294967296"; do
  status=0
  XSCREENSAVER_WINDOW=$value "$BIN/tezsaver" /S 2>"$E2E_TMP/bad" || status=$?
  [ "$status" = 2 ] || fail "XSCREENSAVER_WINDOW=$value: status $status"
  grep -q "^tezsaver: .*XSCREENSAVER_WINDOW" "$E2E_TMP/bad" || fail "XSCREENSAVER_WINDOW=$value: $(cat "$E2E_TMP/bad")"
  [ "$(wc -l <"$E2E_TMP/bad")" = 1 ] || fail "XSCREENSAVER_WINDOW=$value: $(cat "$E2E_TMP/bad")"
done
echo "a variable naming no window: $(cat "$E2E_TMP/bad")"
for value in "garbage" "0" "0x" "4294967296"; do
  status=0
  "$BIN/tezsaver" /S --window-id "$value" 2>"$E2E_TMP/bad" || status=$?
  [ "$status" = 2 ] || fail "--window-id $value: status $status"
  grep -q "^tezsaver: --window-id \"$value\"" "$E2E_TMP/bad" || fail "--window-id $value: $(cat "$E2E_TMP/bad")"
  [ "$(wc -l <"$E2E_TMP/bad")" = 1 ] || fail "--window-id $value: $(cat "$E2E_TMP/bad")"
done
echo "an option naming no window: $(cat "$E2E_TMP/bad")"

# --- The root window, however given, is the saver's own windows: they
# cover the screen, hold the input, and a key ends them.
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
for form in env hex decimal; do
  hosted "$root" "$form"
  wait_until 10 has_window tezsaver || fail "the root window ($form): no saver window of its own"
  wait_until 5 input_grabbed || fail "the root window ($form): no grab"
  xdotool key space
  ends_within 1 $saver
  [ "$status" = 0 ] || fail "the root window ($form): status $status"
done
echo "the root window, given three ways: the saver's own windows, ended by a key"
# Empty is unset: the saver's own window.
XSCREENSAVER_WINDOW= "$BIN/tezsaver" /S &
saver=$!
wait_until 10 has_window tezsaver || fail "XSCREENSAVER_WINDOW empty: no saver window"
wait_until 5 input_grabbed || fail "XSCREENSAVER_WINDOW empty: no grab"
xdotool key space
ends_within 1 $saver

# --- The X server goes away.
own_display dying 640x480x24
DISPLAY=$dying test_window host 320x240+10+10
DISPLAY=$dying XSCREENSAVER_WINDOW=$host "$BIN/tezsaver" /S 2>>"$E2E_TMP/err" &
saver=$!
dying_drawn() { DISPLAY=$dying covered 320x240+10+10; }
DISPLAY=$dying "$probe" root FF00FF
wait_until 10 dying_drawn || fail "no saver on the second display"
kill_display dying $saver
echo "X server killed: the hosted saver ended in $took_ms ms"
echo "ok"
