#!/usr/bin/env bash
# The README's steps for picking the saver in xscreensaver, followed as a new
# user follows them: a user who is not root (the daemon runs no saver as
# root), with an empty HOME and the daemon running. The user opens the
# settings program, sets its mode to one screen saver and closes it, which
# writes ~/.xscreensaver with every setting and the list of savers; runs the
# README's own command that adds our line below "programs:"; opens the
# settings again and picks "Protector de pantalla da TEZ" by typing its name
# in the list. The daemon's activate command then runs our saver, and its
# deactivate command ends it. The saver is a copy whose launcher (the one
# the install puts where the screen savers lie) is on the user's PATH, as an
# installed one is, so the line runs as the README writes it.
set -euo pipefail
BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
command -v xscreensaver-settings >/dev/null || fail "xscreensaver is not installed (bash scripts/dev.sh setup)"

chmod 711 "$E2E_TMP"
install_copy "$E2E_TMP/saver"
saver_launcher "$E2E_TMP/launcher/tezsaver" "$E2E_TMP/saver/tezsaver"
home="$E2E_TMP/settings_home"
runtime="$E2E_TMP/settings_runtime"
mkdir -m 700 "$home" "$runtime"
chown "$test_user" "$home" "$runtime"
settings="$home/.xscreensaver"
user() {
  as_user env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" \
    PATH="$E2E_TMP/launcher:/usr/bin:/bin" "$@"
}

# The README's command that adds the line, exactly as the README has it.
add_line=$(sed -n "s|^ *\(sed -i '/^programs:/a.*\)|\1|p" "$here/../../README.md" | head -n 1)
[ -n "$add_line" ] || fail "the README has no command that adds the line below programs:"

pids=()
stop_all() {
  user xscreensaver-command -exit >/dev/null 2>&1 || true
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT
user dbus-run-session -- xscreensaver --no-splash --verbose >"$E2E_TMP/daemon.log" 2>&1 &
pids+=($!)
daemon_up() { user xscreensaver-command -time >/dev/null 2>&1; }
wait_until 10 daemon_up || fail "the daemon did not start: $(cat "$E2E_TMP/daemon.log")"
[ ! -e "$settings" ] || fail "a new user has a ~/.xscreensaver already"

# The settings program's main window (its title names the saver shown), at
# the top-left corner: no window manager places it elsewhere.
main_window() { xdotool search --onlyvisible --name '^XScreenSaver: ' 2>/dev/null | head -n 1; }
open_settings() {
  user dbus-run-session -- xscreensaver-settings >>"$E2E_TMP/settings.log" 2>&1 &
  settings_pid=$!
  pids+=($settings_pid)
  wait_until 20 eval '[ -n "$(main_window)" ]' || fail "no settings window: $(cat "$E2E_TMP/settings.log")"
  window=$(main_window)
  sleep 1
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
close_settings() {
  # "Close", at the bottom-right corner.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  click $((WIDTH - 50)) $((HEIGHT - 25))
  wait_until 10 process_gone "$settings_pid" || fail "the settings program did not close"
}
setting() { sed -n "s/^$1:[[:space:]]*//p" "$settings"; }

# 1. Mode: "Only One Screen Saver", the third entry of the menu. Opening the
# program alone writes nothing; this change writes the whole file.
open_settings
[ ! -e "$settings" ] || fail "opening the settings program wrote ~/.xscreensaver"
click 208 117
sleep 1
xdotool key Up Return
wait_until 10 eval '[ "$(setting mode 2>/dev/null)" = one ]' ||
  fail "the settings program wrote no mode one: $(ls -A "$home")"
close_settings
grep -q '^programs:' "$settings" || fail "~/.xscreensaver holds no programs: list"
echo "the settings program wrote ~/.xscreensaver, mode one, $(grep -c '\\n\\$' "$settings") savers listed"

# 2. The README's line below "programs:".
user bash -c "$add_line" || fail "the README's command failed: $add_line"
line=$(grep -A 1 '^programs:' "$settings" | tail -n 1)
[ "$line" = '  "Protector de pantalla da TEZ"  tezsaver /S \n\' ] || fail "the line below programs: is: $line"

# 3. The saver picked in the list by its name.
open_settings
click 71 299
sleep 0.5
xdotool type --delay 30 "Protector de pantalla"
picked() {
  local selected
  selected=$(setting selected)
  [ -n "$selected" ] && [ "$selected" -ge 0 ] || return 1
  # The selected entry is the one-based line $selected + 1 of the list.
  sed -n '/^programs:/,/[^\\]$/p' "$settings" | sed -n "$((selected + 2))p" | grep -q 'tezsaver /S'
}
wait_until 10 picked || fail "our saver is not the one selected: selected $(setting selected)"
xdotool key Escape
close_settings
echo "picked in the settings program: selected $(setting selected)"

# The daemon runs the saver it was given, and ends it.
on_this_display() {
  tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -Eqx "DISPLAY=$DISPLAY(\.[0-9]+)?"
}
saver_pid() {
  local pid
  for pid in $(pgrep -u "$test_user" -x tezsaver); do
    on_this_display "$pid" || continue
    [ "$(ps -o stat= -p "$pid" | cut -c1)" = Z ] || echo "$pid"
  done
}
user xscreensaver-command -activate >/dev/null
wait_until 10 eval '[ -n "$(saver_pid)" ]' || fail "the daemon started no saver of ours: $(tail "$E2E_TMP/daemon.log")"
grep -q 'forked "tezsaver /S"' "$E2E_TMP/daemon.log" || fail "the daemon ran something else: $(tail "$E2E_TMP/daemon.log")"
user xscreensaver-command -deactivate >/dev/null
wait_until 5 eval '[ -z "$(saver_pid)" ]' || fail "our saver still runs after the deactivate command"
echo "ok"
