#!/usr/bin/env bash
# "/C" with the program's copy in a folder that anyone may write and that has
# the sticky bit (as /tmp has), where another user came first. That user's
# link in the profile's place, to a file of the user's own, is not followed:
# the save is refused, the box says why and the program ends with status 5;
# the file stays as it was and nothing is made, there or in the user's own
# settings. A link of that user's in another letter case is not taken for
# the profile, and the save makes the user's own. Lock files of that user's
# in every mode, and a reader's locks on the profile, stop no save. Needs
# root to be the two users (nobody, and uid 65533); says so without it.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
if [ "$(id -u)" != 0 ]; then
  echo "not root: there is no second user to come first, nothing tested"
  exit 0
fi
unprivileged_user_ready || exit 0
other=65533
as_other() { setpriv --reuid=$other --regid=$other --clear-groups -- "$@"; }
config_title="Protector de Pantalla - Configuración"
has_dialog() { titled "$config_title" >/dev/null; }

shared="$E2E_TMP/shared"
install_copy "$shared"
chmod 1777 "$shared"
profile="$shared/tezsaver.INI"
notes="$user_home/notas.txt"
printf 'mine alone\n' >"$notes"
chown nobody: "$notes"
chmod 600 "$notes"

# save WHAT EXPECTED: "/C" as the user, Enter on the dialog, then the status
# must be EXPECTED, with an error box exactly when it is not 0.
save() {
  as_unprivileged "$shared/tezsaver" /C 2>"$E2E_TMP/err" &
  local pid=$!
  wait_until 10 has_dialog || fail "$1: no dialog ($(cat "$E2E_TMP/err"))"
  xdotool windowfocus --sync "$(titled "$config_title")"
  xdotool key --clearmodifiers Return
  finish_with_box $pid
  [ "$status" = "$2" ] || fail "$1: status $status: $(cat "$E2E_TMP/err")"
  [ "$box_shown" = $((status != 0)) ] || fail "$1: status $status with error box: $box_shown"
}
state() { (cd "$1" && find . -printf '%p %y %s %m %u %i %T@ %l\n' | sort); }

for target in "$notes" /dev/zero; do
  as_other ln -s "$target" "$profile"
  shared_before=$(state "$shared")
  home_before=$(state "$user_home")
  save "a link to $target" 5
  grep -q 'enlace simbólico de otro usuario' "$E2E_TMP/err" ||
    fail "a link to $target: the box said: $(cat "$E2E_TMP/err")"
  [ "$(cat "$notes")" = "mine alone" ] || fail "the user's file changed: $(cat -A "$notes")"
  [ "$(state "$shared")" = "$shared_before" ] || fail "a link to $target: the shared folder changed"
  [ "$(state "$user_home")" = "$home_before" ] || fail "a link to $target: the user's home changed"
  as_other rm "$profile"
done
echo "the other user's links were refused, with the box's reason"

as_other ln -s "$notes" "$shared/TEZSAVER.ini"
save "a link of another letter case" 0
[ "$(stat -c '%F %U' "$profile")" = "regular file nobody" ] || fail "no profile of the user's own"
grep -q '^Ancho=8$' "$profile" || fail "the user's profile holds: $(cat -A "$profile")"
[ "$(cat "$notes")" = "mine alone" ] || fail "the user's file changed: $(cat -A "$notes")"
as_other rm "$shared/TEZSAVER.ini"

# The profile is the user's now; the other user comes first with the lock
# file of the name the writers' lock once had, and holds a reader's locks.
for mode in 600 644 666 200; do
  lock="$shared/.tezsaver.ini.lock"
  as_other sh -c "umask 0; : >'$lock'; chmod $mode '$lock'"
  as_other "$BIN/profile_lock" --read "$profile" >"$E2E_TMP/held" &
  reader=$!
  holders=$reader
  if [ $mode = 666 ]; then
    (as_other flock "$lock" sleep 120) &
    holders="$holders $!"
  fi
  as_other flock --shared "$profile" sleep 120 &
  holders="$holders $!"
  wait_until 5 grep -q held "$E2E_TMP/held" || fail "mode $mode: the reader's lock was not taken"
  # A setting the dialog gives back, once the save is made.
  as_user sed -i '/^Alto=/d' "$profile"
  save "a lock file of mode $mode" 0
  grep -q '^Alto=5$' "$profile" || fail "mode $mode: the profile holds: $(cat -A "$profile")"
  kill $holders 2>/dev/null || true
  wait $holders 2>/dev/null || true
  as_other rm -f "$lock"
done
echo "no lock of the other user's stopped a save"
echo "ok"
