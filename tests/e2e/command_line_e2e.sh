#!/usr/bin/env bash
# Every command line but "/S" and "/C" (and "/S" with the forms the daemons'
# settings programs pass) shows nothing, needs no display, writes no profile
# and ends with status 0; --help and --version print one line. "/S -root" is
# the saver on the whole screen, as "/S".
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_copy "$copy"

for line in "/P 1234" "/c:1234" "/S /P" "/S:1" "" "/X" "/S --window-id" "/S -root -root" \
  "/C -root" "/S --root" "-root" "/S --window-id 5 6"; do
  # shellcheck disable=SC2086
  env -u DISPLAY "$copy/tezsaver" $line >"$E2E_TMP/out" 2>&1 &
  pid=$!
  await $pid; [ $status = 0 ] || fail "status for '$line': $(cat "$E2E_TMP/out")"
  [ ! -s "$E2E_TMP/out" ] || fail "output for '$line': $(cat "$E2E_TMP/out")"
  [ ! -e "$copy/tezsaver.INI" ] || fail "'$line' wrote the profile"
done
[ "$("$copy/tezsaver" --help | wc -l)" = 1 ] || fail "--help"

"$copy/tezsaver" /S -root 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_window tezsaver || fail "/S -root: no saver window: $(cat "$E2E_TMP/err")"
wait_until 5 input_grabbed || fail "/S -root: the saver holds no input"
xdotool key space
ends_within 1 $pid
[ "$status" = 0 ] || fail "/S -root: status $status: $(cat "$E2E_TMP/err")"
[ "$("$copy/tezsaver" --version)" = "tezsaver 1.0.0" ] || fail "--version"
echo "ok"
