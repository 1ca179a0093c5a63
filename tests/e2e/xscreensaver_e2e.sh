#!/usr/bin/env bash
# The saver under Debian's X screen-saver daemon, run as a user who is not
# root (the daemon runs no saver as root), with a scratch HOME whose
# settings list only this saver, through the launcher the install puts where
# the screen savers lie: once as the README's line gives it ("/S" after the
# name), once by its name alone, as the daemons name their savers; either way
# the program runs as "/S", in the process the daemon started. The daemon's
# command brings our effect on the screen, drawn into the daemon's window; its deactivate
# command ends our process within a second, by the daemon's own signal, so
# the daemon logs no abnormal end; and nothing of ours is left: no process,
# no window, the desktop shows again.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"
command -v xscreensaver >/dev/null || fail "xscreensaver is not installed (bash scripts/dev.sh setup)"
"$probe" root FF00FF

chmod 711 "$E2E_TMP"
# The other user runs a copy in the test's folder: the build's own folder
# may lie where only this user may go.
install_copy "$E2E_TMP/saver"
saver="$E2E_TMP/saver/tezsaver"
launcher="$E2E_TMP/launcher/tezsaver"
saver_launcher "$launcher" "$saver"
home="$E2E_TMP/daemon_home"
runtime="$E2E_TMP/daemon_runtime"
mkdir -m 700 "$home" "$runtime"
cat >"$home/.xscreensaver" <<EOF
timeout:	0:30:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	"Tezsaver"  $launcher /S  \n\
		"Tezsaver"  $launcher  \n
EOF
chown -R "$test_user" "$home" "$runtime"
# The daemon's environment is a session's, with nothing of the test's but a
# sanitizer build's settings.
daemon() {
  local keep=() name
  for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!name:-}" ] || keep+=("$name=${!name}")
  done
  as_user env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    "${keep[@]}" "$@"
}
# In a session bus of its own, as a desktop session has one: without one,
# every Qt program on the display would start a bus that outlives it.
daemon dbus-run-session -- xscreensaver --no-splash --verbose >"$E2E_TMP/daemon.log" 2>&1 &
xscreensaver=$!
stop_daemon() {
  daemon xscreensaver-command -exit >/dev/null 2>&1 || true
  kill "$xscreensaver" 2>/dev/null || true
}
at_exit stop_daemon
daemon_up() { daemon xscreensaver-command -time >/dev/null 2>&1; }
wait_until 10 daemon_up || fail "the daemon did not start: $(cat "$E2E_TMP/daemon.log")"

# True when the process runs on this test's display, any screen of it (other
# tests may run copies of the saver as the same user at the same time).
on_this_display() {
  tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -Eqx "DISPLAY=$DISPLAY(\.[0-9]+)?"
}
# Our process, once the daemon has started it: its pid, if it has not ended.
saver_pid() {
  local pid
  for pid in $(pgrep -u "$test_user" -x tezsaver); do
    on_this_display "$pid" || continue
    # An ended process the daemon has not reaped yet is a zombie.
    [ "$(ps -o stat= -p "$pid" | cut -c1)" = Z ] || echo "$pid"
  done
}
running() { [ -n "$(saver_pid)" ]; }
ended() { [ -z "$(saver_pid)" ]; }
# Buses that a program started for this display, having found none, since
# the test began: an earlier test's program may have left one for a display
# of the same number, which the X server gave this test again.
buses_on_this_display() {
  local pid
  for pid in $(pgrep -u "$test_user" -x dbus-launch); do
    if on_this_display "$pid" && ! grep -qx "$pid" <<<"$buses_before"; then echo "$pid"; fi
  done
}
# Before the daemon has started any saver.
buses_before=
buses_before=$(buses_on_this_display)
# The whole screen is the saver's, credit line included (bottom-left, text
# pixels that are neither black nor white).
drawn() {
  import -window root "$E2E_TMP/shot.png"
  [ "$(desktop_pixels "$E2E_TMP/shot.png")" = 0 ] || return 1
  local text
  text=$(convert "$E2E_TMP/shot.png" -crop 400x9+0+759 +repage -fill black -opaque white \
    -fill white +opaque black -format '%[fx:mean*w*h]' info:)
  [ "${text%.*}" -gt 20 ]
}
# round | the command in the daemon's list
for entry in "1|$launcher /S" "2|$launcher"; do
  round=${entry%%|*}
  command=${entry#*|}
  daemon xscreensaver-command -select "$round" >/dev/null
  wait_until 10 running || fail "round $round: the daemon started no saver: $(tail "$E2E_TMP/daemon.log")"
  pid=$(saver_pid)
  grep -q "forked \"$command\" in pid $pid" "$E2E_TMP/daemon.log" ||
    fail "round $round: the daemon ran something else: $(grep forked "$E2E_TMP/daemon.log")"
  ran_as() { [ "$(tr '\0' ' ' <"/proc/$pid/cmdline")" = "$saver /S " ]; }
  wait_until 5 ran_as || fail "round $round: our process runs $(tr '\0' ' ' <"/proc/$pid/cmdline")"
  wait_until 10 drawn || fail "round $round: our effect is not on the screen"
  # Drawn into the daemon's window itself: no window of our own, inside it
  # or over it.
  host=$(tr '\0' '\n' </proc/"$pid"/environ | sed -n 's/^XSCREENSAVER_WINDOW=//p')
  [ -n "$host" ] || fail "the daemon gave no window"
  [ -z "$(xdotool search --classname tezsaver 2>/dev/null)" ] ||
    fail "a window of our own beside the daemon's $host"
  for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
    if xwininfo -id "$id" | grep -q IsViewable && xprop -id "$id" WM_CLASS | grep -q tezsaver; then
      fail "a top-level window of our own is mapped: $id"
    fi
  done
  start=$(date +%s%N)
  daemon xscreensaver-command -deactivate >/dev/null
  wait_until 10 ended ||
    fail "round $round: our saver still runs after the deactivate command:
$(ps -o pid,stat,etime,args -p "$(saver_pid)" 2>&1)
$(tail -n 5 "$E2E_TMP/daemon.log")"
  took_ms=$((($(date +%s%N) - start) / 1000000))
  desktop_again() {
    import -window root "$E2E_TMP/shot.png"
    [ "$(desktop_pixels "$E2E_TMP/shot.png")" = $((1024 * 768)) ]
  }
  wait_until 5 desktop_again || fail "round $round: the desktop does not show again"
  [ -z "$(xdotool search --classname tezsaver 2>/dev/null)" ] || fail "a window of ours is left"
  [ -z "$(buses_on_this_display)" ] || fail "a bus started on this display is left"
  ! grep -i "abnormal" "$E2E_TMP/daemon.log" || fail "the daemon saw our saver end abnormally"
  echo "round $round: \"$command\" ran \"$saver /S\", drawn under the daemon; deactivate ended it within $took_ms ms"
done
grep -i "tezsaver\|pid $pid" "$E2E_TMP/daemon.log" | tail -n 3
echo "ok"
