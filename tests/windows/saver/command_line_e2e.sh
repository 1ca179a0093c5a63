#!/usr/bin/env bash
# Under Wine: every command line but "/S" and "/C" shows nothing, writes no
# profile and ends with status 0; without VEKAPI.DLL beside it, "/S" says in
# a box (and on standard error) that the library is missing, naming it,
# writes nothing and ends with status 2.
set -euo pipefail
BIN=$1 WINE=$2
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_saver "$copy"

any_window() { [ -n "$(xdotool search --onlyvisible --name . 2>/dev/null)" ]; }
for line in "/P 1234" "/c:1234" "/S /P" "/S:1" "" "/X"; do
  # shellcheck disable=SC2086
  "$WINE" "$copy/Tezsaver.scr" $line &
  pid=$!
  while ! process_gone $pid; do
    ! any_window || fail "'$line' showed a window"
    sleep 0.05
  done
  wine_await $pid
  [ $status = 0 ] || fail "status $status for '$line'"
  [ ! -e "$copy/Tezsaver.INI" ] || fail "'$line' wrote the profile"
done

rm "$copy/VEKAPI.DLL"
"$WINE" "$copy/Tezsaver.scr" /S 2>"$E2E_TMP/err" &
pid=$!
box() { xdotool search --onlyvisible --name '^Tezsaver$' 2>/dev/null | head -n 1; }
has_box() { [ -n "$(box)" ]; }
wait_until 20 has_box || fail "no box about the missing library"
grep -q 'VEKAPI\.DLL.*VEKGetIni' "$E2E_TMP/err" || fail "standard error: $(cat "$E2E_TMP/err")"
xdotool windowfocus --sync "$(box)" 2>/dev/null || true
xdotool key Return
wine_await $pid
[ $status = 2 ] || fail "status $status after the box"
[ ! -e "$copy/Tezsaver.INI" ] || fail "the profile was written"
echo "ok"
