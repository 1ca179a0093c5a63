#!/usr/bin/env bash
# While the saver runs, a second copy of the same program ends at once with
# status 0, in every mode, and the first goes on. Twenty copies started at
# once give one saver window: the other nineteen end by themselves, with
# status 0, and the one left ends on a key.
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

# --- Twenty at once: whichever takes the lock first is the saver.
pids=()
start=$(date +%s%N)
for _ in $(seq 20); do
  "$BIN/tezsaver" /S &
  pids+=($!)
done
alive() {
  local n=0 p
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
  echo $n
}
one_left() { [ "$(alive)" = 1 ]; }
wait_until 15 one_left || fail "$(alive) copies still running after 15 s"
ended_in=$((($(date +%s%N) - start) / 1000000))
survivor=
for p in "${pids[@]}"; do
  if kill -0 "$p" 2>/dev/null; then
    survivor=$p
  else
    status=0
    wait "$p" || status=$?
    [ $status = 0 ] || fail "a second copy ended with status $status"
  fi
done
wait_until 10 has_window tezsaver || fail "no saver window among twenty copies"
# Only one copy is left, so no other window can come.
count=$(xdotool search --onlyvisible --classname tezsaver | wc -l)
[ "$count" = 1 ] || fail "$count saver windows from twenty copies"
kill -0 "$survivor" || fail "the saver ended by itself"
xdotool key space
await "$survivor"; [ $status = 0 ] || fail "the saver's status after a key: $status"
echo "twenty copies: nineteen ended by themselves within ${ended_in} ms, one window"
echo "ok"
