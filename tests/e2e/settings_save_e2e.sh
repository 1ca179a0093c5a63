#!/usr/bin/env bash
# "/C" keeps the user's settings wherever the profile lies, and never loses
# them without a word. With the program's folder read-only (an installed
# copy) they go to the user's own profile, which starts from the one beside
# the program; a writable profile in a read-only folder is written in place;
# a read-only profile gives way to the user's own. A save that cannot be made
# (no folder the user may write, the profile replaced by a read-only file
# while the dialog is open, another writer holding the profile's lock, a full
# disk) shows an error box, ends with status 5 and leaves the profile as it
# was; with the disk nearly full the six values reach the file together or
# not at all.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
config_title="Protector de Pantalla - Configuración"
has_dialog() { titled "$config_title" >/dev/null; }
movements="N$(printf '\xfa')mero de Movimientos"

# accept_dialog WHAT EXPECTED COMMAND...: "/C" by the command; once the
# dialog shows, the function named by $while_open (if any) runs, then Enter
# presses "Aceptar". The status must be EXPECTED ("0 5": either of them), and an
# error box must have shown exactly when it is not 0.
accept_dialog() {
  local what=$1 expected=$2
  shift 2
  "$@" /C 2>"$E2E_TMP/err" &
  local pid=$!
  wait_until 10 has_dialog || fail "$what: no dialog ($(cat "$E2E_TMP/err"))"
  [ -z "${while_open:-}" ] || "$while_open"
  xdotool windowfocus --sync "$(titled "$config_title")"
  xdotool key --clearmodifiers Return
  finish_with_box $pid
  case " $expected " in
    *" $status "*) ;;
    *) fail "$what: status $status: $(cat "$E2E_TMP/err")" ;;
  esac
  [ "$box_shown" = $((status != 0)) ] || fail "$what: status $status with error box: $box_shown"
  if [ "$status" != 0 ]; then
    grep -q 'No se han guardado los ajustes' "$E2E_TMP/err" || fail "$what said: $(cat "$E2E_TMP/err")"
  fi
}

# The value of a key in a profile, and how many of the six keys it holds.
value_in() { tr -d '\r' <"$1" | sed -n "s/^$2=//p" | head -n 1; }
keys_in() {
  tr -d '\r' <"$1" |
    grep -a -c -E "^(Velocidad|Velocidad Horizontal|Velocidad Vertical|Ancho|Alto|$movements)=" ||
    true
}
# Everything about a folder's entries, to tell that nothing in it changed.
state() { (cd "$1" && find . -printf '%p %y %s %m %i %T@\n' | sort && find . -type f -exec md5sum {} +); }

# The disk cases, in a private mount namespace (below): the copy on a small
# tmpfs, with a profile that crosses a page as the six values are added.
if [ "${2:-}" = --on-a-small-disk ]; then
  disk="$E2E_TMP/disk"
  # Room for the copy (a sanitizer build's is large) and a few megabytes.
  need=$(du -s -k -L "$BIN/tezsaver" "$BIN"/tezsaver-*.so "$BIN"/lib*.so* | awk '{k += $1} END {print k}')
  mount -t tmpfs -o size=$((need + 4096))k tmpfs "$disk"
  install_copy "$disk/copy"
  profile="$disk/copy/tezsaver.INI"
  before="[Anagrama]
Velocidad=80
; $(printf '%.0s-' $(seq 4012))"
  saved=0 refused=0
  for pages in 0 1 2 3 4; do
    printf '%s\n' "$before" >"$profile"
    avail=$(df -B1 --output=avail "$disk" | tail -n 1)
    head -c $((avail - pages * 4096)) /dev/zero >"$disk/filler"
    accept_dialog "$pages pages free" "0 5" "$disk/copy/tezsaver"
    if [ "$status" = 0 ]; then
      saved=$((saved + 1))
      [ "$(keys_in "$profile")" = 6 ] && [ "$(value_in "$profile" Velocidad)" = 80 ] ||
        fail "$pages pages free: the save left $(keys_in "$profile") of the six values"
    else
      refused=$((refused + 1))
      [ "$(cat "$profile")" = "$before" ] || fail "$pages pages free: a failed save changed the profile"
    fi
    [ "$(ls -A "$disk/copy" | grep -c INI)" = 1 ] || fail "$pages pages free: left $(ls -A "$disk/copy")"
    rm "$disk/filler"
  done
  echo "a small disk: saved $saved times, refused $refused times"
  [ $saved -gt 0 ] && [ $refused -gt 0 ] || fail "saved $saved times, refused $refused times"
  # The last copy's helpers may still hold the disk; it goes with the namespace.
  umount --lazy "$disk"
  exit 0
fi

# An installed copy, tried by a user who may not write its folder.
if unprivileged_user_ready; then
  installed="$E2E_TMP/installed"
  install_copy "$installed"
  beside="$installed/tezsaver.INI"
  own="$user_config/tezsaver/tezsaver.INI"

  printf '[Anagrama]\nVelocidad=50\n' >"$beside"
  chmod 444 "$beside"
  chmod 555 "$installed"
  unchanged=$(state "$installed")
  accept_dialog "a read-only folder" 0 as_unprivileged "$installed/tezsaver"
  [ "$(state "$installed")" = "$unchanged" ] || fail "the read-only folder changed"
  [ "$(keys_in "$own")" = 6 ] && [ "$(value_in "$own" Velocidad)" = 50 ] ||
    fail "the user's own profile holds: $(cat -A "$own")"
  # Once there, the user's own is what is read.
  sed -i 's/^Velocidad=50/Velocidad=30/' "$own"
  accept_dialog "the user's own profile" 0 as_unprivileged "$installed/tezsaver"
  [ "$(value_in "$own" Velocidad)" = 30 ] || fail "the user's own profile was not read: $(cat -A "$own")"
  rm -r "$user_config/tezsaver"

  # A profile the user may write, in that folder: written in place.
  chmod 755 "$installed"
  chmod 666 "$beside"
  printf '[Anagrama]\nVelocidad=40\n' >"$beside"
  chmod 555 "$installed"
  inode=$(stat -c %i "$beside")
  accept_dialog "a writable profile in a read-only folder" 0 as_unprivileged "$installed/tezsaver"
  [ "$(keys_in "$beside")" = 6 ] && [ "$(value_in "$beside" Velocidad)" = 40 ] ||
    fail "the writable profile holds: $(cat -A "$beside")"
  [ "$(stat -c %i "$beside")" = "$inode" ] || fail "the writable profile was replaced, not written"
  [ ! -e "$own" ] || fail "the user's own profile was made beside a writable one"
  [ -z "$(ls -A "$user_runtime" | grep -F .save- || true)" ] || fail "left: $(ls -A "$user_runtime")"

  # No folder the user may write: told, and nothing is made.
  chmod 755 "$installed"
  chmod 444 "$beside"
  chmod 555 "$installed"
  mkdir -p "$user_config"
  chmod 555 "$user_config"
  accept_dialog "no folder to save in" 5 as_unprivileged "$installed/tezsaver"
  grep -q "en «$own»" "$E2E_TMP/err" || fail "the failed save named: $(cat "$E2E_TMP/err")"
  [ ! -e "$user_config/tezsaver" ] || fail "a folder was made: $(ls -A "$user_config")"
  chmod 755 "$user_config" "$installed"
fi

copy="$E2E_TMP/copy"
install_copy "$copy"
profile="$copy/tezsaver.INI"
own="$XDG_CONFIG_HOME/tezsaver/tezsaver.INI"

# A read-only profile (no write bit: read-only even for the superuser).
printf '[Anagrama]\nVelocidad=60\n' >"$profile"
chmod 444 "$profile"
accept_dialog "a read-only profile" 0 "$copy/tezsaver"
[ "$(value_in "$own" Velocidad)" = 60 ] || fail "the user's own profile holds: $(cat -A "$own")"
[ "$(cat "$profile")" = "$(printf '[Anagrama]\nVelocidad=60')" ] || fail "the read-only profile changed"
rm -rf "$XDG_CONFIG_HOME/tezsaver" "$profile"

# The profile replaced while the dialog is open: by a read-only file, which
# stays as it is, or by one the save then completes.
replace_with_read_only() {
  printf '[Otra]\nClave=1\n' >"$E2E_TMP/new"
  chmod 444 "$E2E_TMP/new"
  mv "$E2E_TMP/new" "$profile"
}
replace_with_other() {
  printf '[Otra]\r\nClave=1\r\n' >"$E2E_TMP/new"
  mv "$E2E_TMP/new" "$profile"
}
printf '[Anagrama]\nVelocidad=70\n' >"$profile"
while_open=replace_with_read_only accept_dialog "the profile replaced by a read-only one" 5 \
  "$copy/tezsaver"
[ "$(cat "$profile")" = "$(printf '[Otra]\nClave=1')" ] || fail "the read-only replacement changed"
rm -f "$profile"
printf '[Anagrama]\nVelocidad=70\n' >"$profile"
while_open=replace_with_other accept_dialog "the profile replaced by another" 0 "$copy/tezsaver"
[ "$(keys_in "$profile")" = 6 ] && [ "$(value_in "$profile" Velocidad)" = 70 ] &&
  [ "$(value_in "$profile" Clave)" = 1 ] || fail "the replaced profile holds: $(cat -A "$profile")"
rm -f "$profile"

# A reader's locks (the folder's and the profile's flock, as any reader may
# take) never stop a save: only the profile's writers can take its lock.
printf '[Anagrama]\nVelocidad=70\n' >"$profile"
# A background job: ended by lib.sh's exit trap if the script fails first.
(flock 8 && flock 9 && exec sleep 60) 8<"$copy" 9<"$profile" &
holder=$!
wait_until 5 eval '! flock -n "$profile" true' || fail "the reader's lock was not taken"
accept_dialog "a reader's lock" 0 "$copy/tezsaver"
[ "$(keys_in "$profile")" = 6 ] && [ "$(value_in "$profile" Velocidad)" = 70 ] ||
  fail "with a reader's lock the profile holds: $(cat -A "$profile")"
kill $holder
wait $holder 2>/dev/null || true
rm -f "$profile"

# A writer that holds the profile's lock and never lets go: the save waits
# while the profile does not change for the stuck holder's bound, then is
# told, with the profile as it was.
printf '[Anagrama]\nVelocidad=70\n' >"$profile"
"$BIN/profile_lock" "$profile" >"$E2E_TMP/held" &
holder=$!
wait_until 5 grep -q held "$E2E_TMP/held" || fail "the writer's lock was not taken"
"$copy/tezsaver" /C 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_dialog || fail "a stuck writer: no dialog ($(cat "$E2E_TMP/err"))"
xdotool windowfocus --sync "$(titled "$config_title")"
xdotool key --clearmodifiers Return
wait_until 90 eval 'xdotool search --onlyvisible --name "^Tezsaver\$" >/dev/null 2>&1' ||
  fail "a stuck writer: no error box"
finish_with_box $pid
[ "$status" = 5 ] || fail "a stuck writer: status $status: $(cat "$E2E_TMP/err")"
[ "$(cat "$profile")" = "$(printf '[Anagrama]\nVelocidad=70')" ] || fail "a held lock changed the profile"
kill $holder
wait $holder 2>/dev/null || true
rm -f "$profile"

# A full and a nearly full disk: a tmpfs of its own where this user may mount
# one, else a limit on the size of the files the program writes (SIGXFSZ
# ignored, so that the write fails as on a full disk).
mkdir "$E2E_TMP/disk"
if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
  unshare -m --propagation private bash "$0" "$BIN" --on-a-small-disk
else
  echo "no private mount namespace: a full disk is stood in for by a file-size limit"
  before="[Anagrama]
Velocidad=80
; $(printf '%.0s-' $(seq 4012))"
  printf '%s\n' "$before" >"$profile"
  limited() { (trap '' XFSZ && ulimit -f 4 && exec "$@"); }
  accept_dialog "a file-size limit" 5 limited "$copy/tezsaver"
  [ "$(cat "$profile")" = "$before" ] || fail "a failed save changed the profile"
fi
echo "ok"
