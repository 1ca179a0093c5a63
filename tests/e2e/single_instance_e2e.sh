#!/usr/bin/env bash
# While the saver runs, a second copy of the same program ends at once with
# status 0, in every mode, and the first goes on.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"

"$BIN/tezsaver" /S &
first=$!
wait_until 10 has_window tezsaver || fail "no saver window"
for mode in /S /C ""; do
  "$BIN/tezsaver" $mode &
  second=$!
  await $second; [ $status = 0 ] || fail "second copy with '$mode'"
done
# Through another path to the same file: still the same program.
(cd "$BIN" && ./tezsaver /S) &
second=$!
await $second; [ $status = 0 ] || fail "second copy by a relative path"
kill -0 $first || fail "the first copy was disturbed"
[ "$(xdotool search --onlyvisible --classname tezsaver | wc -l)" = 1 ] || fail "two saver windows"
xdotool key Escape
await $first; [ $status = 0 ] || fail "first copy's status"
echo "ok"
