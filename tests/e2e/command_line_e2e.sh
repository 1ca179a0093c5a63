#!/usr/bin/env bash
# Every command line but "/S" and "/C" shows nothing, needs no display, writes
# no profile and ends with status 0; --help and --version print one line.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_copy "$copy"

for line in "/P 1234" "/c:1234" "/S /P" "/S:1" "" "/X"; do
  # shellcheck disable=SC2086
  env -u DISPLAY "$copy/tezsaver" $line >"$E2E_TMP/out" 2>&1 &
  pid=$!
  await $pid; [ $status = 0 ] || fail "status for '$line': $(cat "$E2E_TMP/out")"
  [ ! -s "$E2E_TMP/out" ] || fail "output for '$line': $(cat "$E2E_TMP/out")"
  [ ! -e "$copy/tezsaver.INI" ] || fail "'$line' wrote the profile"
done
[ "$("$copy/tezsaver" --help | wc -l)" = 1 ] || fail "--help"
[ "$("$copy/tezsaver" --version)" = "tezsaver 1.0.0" ] || fail "--version"
echo "ok"
