#!/usr/bin/env bash
# The program's own C runtime: win32_runtime_test.exe checks itself and
# prints the formats of the program's messages, which must read exactly so.
#   runtime_test.sh WINE PROGRAM
set -euo pipefail
wine=$1 program=$2
status=0
out=$("$wine" "$program" 2>/tmp/runtime-test-stderr.$$) || status=$?
err=$(cat /tmp/runtime-test-stderr.$$)
rm -f /tmp/runtime-test-stderr.$$
expected='tezsaver: No se puede cargar la biblioteca VEKAPI.DLL
[-42|   42|-0042|7|4000000000|beef|BEEF|-1234567890123|18446744073709551615|z|abc|      ab|%]
puts
faults 0
atexit after 2'
if [ "$status" != 0 ] || [ "$out" != "$expected" ] || [ "$err" != "stderr 2" ]; then
  echo "FAIL: status $status; standard output:"
  printf '%s\n' "$out"
  echo "standard error:"
  printf '%s\n' "$err"
  exit 1
fi
echo "ok"
