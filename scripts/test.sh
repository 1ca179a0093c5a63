#!/usr/bin/env bash
# Runs every test of the project on a built tree: the release build's ctest
# (unit, window and end-to-end tests), the whole program's tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows DLLs under Wine,
# and a bounded fuzzing run (the scripts/test-*.sh).
#
# Each step's whole output goes to a log file in build/logs/ (TEZ_TEST_LOGS
# puts them elsewhere); the terminal gets one line per step, the end of the
# log of a step that failed, and the total. JOBS=N runs N jobs at a time
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: JOBS must be a whole number of jobs, 1 or more, not \"$JOBS\"" >&2
  exit 2
fi
logs=${TEZ_TEST_LOGS:-build/logs}
mkdir -p "$logs"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  own_runtime=1
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"

# No session bus: an address where none answers, so that no library a test
# loads waits on one or starts one that outlives the tests (a test that needs
# a bus starts its own).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"

passed=0
failed=0
number=0
# next_log NAME: sets log to the log file of the next step, by its number and
# name.
next_log() {
  number=$((number + 1))
  log=$logs/test-$number-$(echo "$1" | tr -c 'a-zA-Z0-9\n' '-' | tr -s '-' | sed 's/-$//').log
}
# report NAME LOG STATUS SECONDS: the step's line, and the end of its log when
# it failed.
report() {
  if [ "$3" -eq 0 ]; then
    passed=$((passed + 1))
    printf 'passed  %-58s %5d s  %s\n' "$1" "$4" "$2"
  else
    failed=$((failed + 1))
    printf 'FAILED  %-58s %5d s  %s\n' "$1" "$4" "$2"
    # ctest names the failed tests near its end; other tools end with their
    # error.
    tail -n 15 "$2" | sed 's/^/        | /'
  fi
}
# step NAME COMMAND...: runs the command with its output in a log of its own.
step() {
  local name=$1 log start=$SECONDS status=0
  shift
  next_log "$name"
  "$@" >"$log" 2>&1 || status=$?
  report "$name" "$log" $status $((SECONDS - start))
}

# The sanitizer and fuzzing builds are made while the release tests run:
# those mostly wait on their X servers and on the display's pace, and leave
# the cores to the compiler. Their steps then only run.
builds() {
  cmake --preset asan && cmake --build --preset asan -j "$JOBS" && bash scripts/test-fuzz.sh --build-only
}
builds_name="sanitizer and fuzzing builds (beside the release tests)"
next_log "$builds_name"
builds_log=$log
builds_start=$SECONDS
builds >"$builds_log" 2>&1 &
builds_pid=$!
trap 'kill "$builds_pid" 2>/dev/null || true; [ -z "${own_runtime:-}" ] || rm -rf "$XDG_RUNTIME_DIR"' EXIT

step "release build: unit, window and end-to-end tests" \
  ctest --test-dir build --output-on-failure -j "$JOBS"
builds_status=0
wait "$builds_pid" || builds_status=$?
report "$builds_name" "$builds_log" $builds_status $((SECONDS - builds_start))
if [ $builds_status -eq 0 ]; then
  step "sanitizer build: the same tests under ASan + UBSan" ctest --preset asan -j "$JOBS"
fi
for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  step "$extra" bash "$extra"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
