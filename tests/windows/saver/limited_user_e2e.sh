#!/usr/bin/env bash
# "/C" for a user without rights over the program's folder, under Wine: a
# prefix of its own owned by uid 65534, the program in a folder that user
# may not write. Without a profile there, the settings go to the user's
# %APPDATA%\tezsaver\Tezsaver.INI and the next "/C" reads them back from it;
# with a Tezsaver.INI there that the user may write, that file takes them in
# place, keeping what else it holds (its grid of 7 x 5 gives 35 moves), and
# nothing is made in the folder.
# Needs root to act as the other user; says so and passes without it.
set -euo pipefail
BIN=$1 WINE=$2
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" != 0 ]; then
  echo "not root: the limited user's prefix cannot be made here, nothing tested"
  exit 0
fi
user=65534
wineserver=${WINESERVER:-wineserver}
config_title="Protector de Pantalla - Configuración"
chmod 755 "$E2E_TMP"
home=$E2E_TMP/home
mkdir -p "$home"
chown "$user:$user" "$home"
as_user() {
  setpriv --reuid=$user --regid=$user --clear-groups \
    env HOME="$home" USER=tezuser LOGNAME=tezuser WINEPREFIX="$home/prefix" "$@"
}
stop_user_wine() { as_user "$wineserver" -k 2>/dev/null || true; }
trap 'stop_user_wine; rm -rf "$E2E_TMP"' EXIT
timeout 300 env -u DISPLAY setpriv --reuid=$user --regid=$user --clear-groups \
  env HOME="$home" USER=tezuser LOGNAME=tezuser WINEPREFIX="$home/prefix" wineboot -i \
  >"$E2E_TMP/wineboot.log" 2>&1 || { cat "$E2E_TMP/wineboot.log"; fail "no prefix for uid $user"; }
as_user "$wineserver" -w

# The program's folder: root's, which the user may read but not write.
folder=$E2E_TMP/program
install_saver "$folder"
chmod 755 "$folder"
chmod 644 "$folder"/*

# save: "/C" as the user, then Enter on the dialog; status 0 expected.
save() {
  as_user "$WINE" "$folder/Tezsaver.scr" /C >"$E2E_TMP/out" 2>&1 &
  local pid=$!
  local dialog
  dialog=$(wait_until 30 titled "$config_title" >/dev/null && titled "$config_title") ||
    { kill $pid 2>/dev/null; fail "no window titled \"$config_title\" ($1)"; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  wine_await $pid "after Enter ($1)"
  [ $status = 0 ] || fail "status $status after Enter ($1): $(cat "$E2E_TMP/out")"
}
settings_of() { tr -d '\r' <"$1" | grep -av '^[[:space:]]*$'; }
six="[Anagrama]
Velocidad=10
[Puzle]
Velocidad Horizontal=4
Velocidad Vertical=1
Ancho=8
Alto=5
N$(printf '\372')mero de Movimientos=40"

# No profile beside the program: the user's own, made and then read back.
save "no profile in the program's folder"
[ ! -e "$folder/Tezsaver.INI" ] || fail "a Tezsaver.INI appeared in the program's folder"
own=$(find "$home/prefix/drive_c/users" -ipath '*/appdata/roaming/tezsaver/tezsaver.ini' | head -n 1)
[ -n "$own" ] || fail "no Tezsaver.INI in the user's %APPDATA%\\tezsaver: $(cat "$E2E_TMP/out")"
[ "$(settings_of "$own")" = "$six" ] || fail "the user's profile holds:
$(cat -A "$own")"
[ "$(ls -A "$folder" | sort | tr '\n' ' ')" = "Tezsaver.scr VEKAPI.DLL vekdes.dll " ] ||
  fail "the program's folder holds: $(ls -A "$folder")"
sed -i 's/^Ancho=8/Ancho=6/' "$own"
save "the user's own profile"
[ "$(settings_of "$own")" = "${six/Ancho=8/Ancho=6}" ] || fail "the settings were not read back:
$(cat -A "$own")"
rm -rf "$(dirname "$own")"

# A profile in the program's folder that the user may write: in place.
printf '[Otra]\r\nClave=1\r\n[Puzle]\r\nAncho=7\r\n' >"$folder/Tezsaver.INI"
chown "$user:$user" "$folder/Tezsaver.INI"
inode=$(stat -c %i "$folder/Tezsaver.INI")
save "a writable profile in the program's folder"
settings=$(settings_of "$folder/Tezsaver.INI")
case "$settings" in
  "[Otra]"$'\n'"Clave=1"$'\n'"[Puzle]"$'\n'"Ancho=7"$'\n'*) ;;
  *) fail "the profile in place holds:
$(cat -A "$folder/Tezsaver.INI")" ;;
esac
grep -aq "^N$(printf '\372')mero de Movimientos=35" "$folder/Tezsaver.INI" ||
  fail "the six settings are not all in the profile: $(cat -A "$folder/Tezsaver.INI")"
[ "$(stat -c %i "$folder/Tezsaver.INI")" = "$inode" ] || fail "the profile was replaced, not written in place"
[ -z "$(find "$home/prefix/drive_c/users" -ipath '*/appdata/roaming/tezsaver/*')" ] ||
  fail "a profile was made in %APPDATA% beside the writable one"
[ "$(ls -A "$folder" | sort | tr '\n' ' ')" = "Tezsaver.INI Tezsaver.scr VEKAPI.DLL vekdes.dll " ] ||
  fail "the program's folder holds: $(ls -A "$folder")"
echo "ok"
