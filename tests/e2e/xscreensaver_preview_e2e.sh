#!/usr/bin/env bash
# xscreensaver's settings program, reading our description (tezsaver.xml)
# and a settings file that lists only our saver, runs "tezsaver --window-id
# ID" for its preview: the launcher where the screen savers lie (the
# install's libexec/xscreensaver/tezsaver, first on the program's PATH)
# starts the saver as "/S --window-id ID", in the same process, and the
# saver draws into the preview's window itself, with no window of its own.
# The program notes nothing about our description. The description is put
# in the settings program's folder by a bind mount in a mount namespace of
# the test's own, which takes the superuser: elsewhere the test says so and
# passes.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
command -v xscreensaver-settings >/dev/null ||
  fail "xscreensaver-settings is not installed (bash scripts/dev.sh setup)"
config_dir=/usr/share/xscreensaver/config
if [ "${2:-}" != --in-namespace ]; then
  if [ "$(id -u)" != 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
    echo "not the superuser: the description cannot be put in $config_dir; nothing run"
    echo "ok"
    exit 0
  fi
  exec unshare -m --propagation private bash "$0" "$BIN" --in-namespace
fi
probe="$BIN/x_probe"
"$probe" root FF00FF

mkdir "$E2E_TMP/config"
cp "$(dirname "$0")/../../packaging/tezsaver.xml" "$E2E_TMP/config/"
mount --bind "$E2E_TMP/config" "$config_dir"

# The other user runs a copy in the test's folder, through its launcher,
# behind a command of the PATH that notes its pid and arguments first. The
# settings program puts the screen savers' folder first on its PATH: where
# the package is installed, its launcher there is hidden behind the same.
chmod 711 "$E2E_TMP"
install_copy "$E2E_TMP/saver"
saver_launcher "$E2E_TMP/launcher/tezsaver" "$E2E_TMP/saver/tezsaver"
mkdir "$E2E_TMP/path"
: >"$E2E_TMP/started"
chmod 666 "$E2E_TMP/started"
cat >"$E2E_TMP/path/tezsaver" <<SCRIPT
#!/bin/sh
echo "\$\$ \$*" >>"$E2E_TMP/started"
exec "$E2E_TMP/launcher/tezsaver" "\$@"
SCRIPT
chmod 755 "$E2E_TMP/path/tezsaver"
installed=/usr/libexec/xscreensaver/tezsaver
if [ -e "$installed" ]; then mount --bind "$E2E_TMP/path/tezsaver" "$installed"; fi
home="$E2E_TMP/settings_home"
runtime="$E2E_TMP/settings_runtime"
mkdir -m 700 "$home" "$runtime"
cat >"$home/.xscreensaver" <<SETTINGS
mode:		one
selected:	0
programs:	"Protector de pantalla da TEZ"  tezsaver /S  \n
SETTINGS
chown -R "$test_user" "$home" "$runtime"

# In a session bus of its own, which ends with the program.
as_user env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" \
  PATH="$E2E_TMP/path:/usr/bin:/bin" NO_AT_BRIDGE=1 \
  dbus-run-session -- xscreensaver-settings >"$E2E_TMP/settings.log" 2>&1 &
session=$!
descendants() {
  local pid
  for pid in $(pgrep -P "$1" || true); do
    echo "$pid"
    descendants "$pid"
  done
}
# The settings program ended, its session bus ends with it.
stop_settings() {
  local pid
  for pid in $(descendants "$session"); do
    [ "$(ps -o comm= -p "$pid")" != xscreensaver-se ] || kill "$pid" 2>/dev/null || true
  done
  wait "$session" 2>/dev/null || true
  while read -r pid _; do kill "$pid" 2>/dev/null || true; done <"$E2E_TMP/started"
}
trap 'stop_settings; stop_own_displays 2>/dev/null || true' EXIT

wait_until 60 test -s "$E2E_TMP/started" ||
  fail "the settings program ran no preview: $(cat "$E2E_TMP/settings.log")"
read -r pid arguments <"$E2E_TMP/started"
[[ $arguments =~ ^--window-id\ 0x[0-9A-Fa-f]+$ ]] || fail "the preview ran: tezsaver $arguments"
window=${arguments##* }
# The launcher gives way to the program, in the process the settings program
# started, with "/S" once before the preview's options (on a loaded machine
# the shell may not have got as far yet).
ran=
runs_the_program() {
  ran=$(tr '\0' ' ' <"/proc/$pid/cmdline")
  ran=${ran% }
  [ "$ran" = "$E2E_TMP/saver/tezsaver /S $arguments" ]
}
wait_until 10 runs_the_program || fail "the preview's process runs: $ran"
# Drawn into the preview's window itself, as a hack draws: colours of the
# effects there (the marquee's black, the puzzle's white), none of our own
# windows anywhere.
colours_in_preview() {
  import -window "$window" -depth 8 txt:- 2>/dev/null | tail -n +2 | awk '{print $3}' | sort -u | wc -l
}
drawn_in_preview() { [ "$(colours_in_preview)" -gt 2 ]; }
wait_until 20 drawn_in_preview || fail "our saver drew nothing in the preview's window $window"
[ -z "$(xdotool search --classname tezsaver 2>/dev/null)" ] ||
  fail "a window of our own beside the preview's $window"
kill -0 "$pid" 2>/dev/null || fail "the preview's saver ended"
for id in $(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}'); do
  if xwininfo -id "$id" | grep -q IsViewable && xprop -id "$id" WM_CLASS | grep -q tezsaver; then
    fail "a top-level window of our own is mapped: $id"
  fi
done
notes=$(grep -i 'tezsaver' "$E2E_TMP/settings.log" || true)
[ -z "$notes" ] || fail "the settings program says of our saver: $notes"
echo "the preview: tezsaver $arguments, run as $ran, drawn inside that window"
echo "ok"
