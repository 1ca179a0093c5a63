#!/usr/bin/env bash
# The single-instance lock as a user who is not root meets it. With
# XDG_RUNTIME_DIR missing or unwritable the lock goes to a folder of the
# user's own in TMPDIR, which the saver says, and a second "/S" still ends
# at once. What another user planted at that folder's name in a shared
# TMPDIR (a link, a file, a folder of their own) is never used: the saver
# says so and ends with status 4 without showing anything.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
# The test user must reach the folders below.
chmod 711 "$E2E_TMP"
# The other user runs a copy in the test's folder: the build's own folder
# may lie where only this user may go.
install_copy "$E2E_TMP/saver"
saver="$E2E_TMP/saver/tezsaver"
shared="$E2E_TMP/shared"
mkdir -m 1777 "$shared"
user_home="$E2E_TMP/user_home"
mkdir -m 700 "$user_home"
chown "$test_user" "$user_home"
fallback="$shared/tezsaver-$(id -u "$test_user")"

saver_as_user() {
  as_user env HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" TMPDIR="$shared" \
    XDG_RUNTIME_DIR="$1" DISPLAY="$DISPLAY" "$saver" /S
}

unwritable="$E2E_TMP/unwritable"
mkdir -m 500 "$unwritable"
chown "$test_user" "$unwritable"
for runtime in "$E2E_TMP/missing" "$unwritable"; do
  rm -rf "$fallback"
  saver_as_user "$runtime" 2>"$E2E_TMP/first" &
  first=$!
  wait_until 10 has_window tezsaver || fail "$runtime: no saver window: $(cat "$E2E_TMP/first")"
  grep -q "XDG_RUNTIME_DIR.*se usa \"$fallback\"" "$E2E_TMP/first" ||
    fail "$runtime: the saver did not say where the lock went: $(cat "$E2E_TMP/first")"
  saver_as_user "$runtime" 2>/dev/null &
  second=$!
  ends_within 2 $second
  [ "$status" = 0 ] || fail "$runtime: the second copy's status $status"
  [ "$(xdotool search --onlyvisible --classname tezsaver | wc -l)" = 1 ] || fail "$runtime: two savers"
  [ "$(stat -c %a "$fallback")" = 700 ] || fail "the lock's folder has mode $(stat -c %a "$fallback")"
  xdotool key space
  ends_within 1 $first
  [ "$status" = 0 ] || fail "$runtime: the saver's status $status"
  echo "XDG_RUNTIME_DIR $(basename "$runtime"): the lock in $(basename "$fallback"), one copy"
done

elsewhere="$E2E_TMP/elsewhere"
mkdir -m 777 "$elsewhere"
plants=(link file)
[ "$(id -u)" -ne 0 ] || plants+=(folder)  # a folder of another user's: root makes it
for plant in "${plants[@]}"; do
  rm -rf "$fallback"
  case $plant in
    link) ln -s "$elsewhere" "$fallback" ;;
    file) echo planted >"$fallback" ;;
    folder) mkdir -m 777 "$fallback" ;;
  esac
  status=0
  saver_as_user "" 2>"$E2E_TMP/err" || status=$?
  [ "$status" = 4 ] || fail "a planted $plant: status $status: $(cat "$E2E_TMP/err")"
  grep -q "^tezsaver: no hay bloqueo de una sola copia: \"$fallback\"" "$E2E_TMP/err" ||
    fail "a planted $plant: $(cat "$E2E_TMP/err")"
  [ -z "$(ls -A "$elsewhere")" ] || fail "a planted $plant: the lock was made through it"
  has_window tezsaver && fail "a planted $plant: a window was shown"
  echo "a planted $plant: $(cat "$E2E_TMP/err")"
done
echo "ok"
