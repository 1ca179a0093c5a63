#!/usr/bin/env bash
# Runs every test of the project on a built tree: the release build's ctest
# (unit, window and end-to-end tests), the whole program's tests again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the Windows DLLs under Wine,
# and a bounded fuzzing run (the scripts/test-*.sh). Builds run beside tests:
# the sanitizer and fuzzing trees while the release tests run, the Windows
# one while the sanitizer tests run, and the fuzzing beside the Wine tests.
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
  return $status
}
# start_step NAME COMMAND...: the same in the background, in a session of its
# own, so that an interrupted run ends all of it; end_step NAME waits for it,
# reports it, and has its status.
declare -A step_pid step_log step_start
start_step() {
  local name=$1
  shift
  next_log "$name"
  step_log[$name]=$log
  step_start[$name]=$SECONDS
  # Its own seconds, for a step waited for after others.
  setsid -w bash -c 'start=$SECONDS; "$@"; status=$?; echo $((SECONDS - start)) >"$0"; exit $status' \
    "$log.seconds" "$@" >"$log" 2>&1 &
  step_pid[$name]=$!
}
end_step() {
  local name=$1 status=0 seconds
  wait "${step_pid[$name]}" || status=$?
  unset "step_pid[$name]"
  seconds=$(cat "${step_log[$name]}.seconds" 2>/dev/null || echo $((SECONDS - ${step_start[$name]})))
  rm -f "${step_log[$name]}.seconds"
  report "$name" "${step_log[$name]}" $status "$seconds"
  return $status
}
end_all() {
  local pid
  for pid in "${step_pid[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  [ -z "${own_runtime:-}" ] || rm -rf "$XDG_RUNTIME_DIR"
}
trap end_all EXIT

# On two cores the builds and the fuzzing take the processors while tests
# mostly wait (on their X servers, the display's pace, Wine): each build is
# made beside the tests of the one before, the fuzzing beside the Wine tests.
builds="sanitizer and fuzzing builds (beside the release tests)"
start_step "$builds" bash -c \
  'cmake --preset asan && cmake --build --preset asan -j "$JOBS" && bash scripts/test-fuzz.sh --build-only'
step "release build: unit, window and end-to-end tests" \
  ctest --test-dir build --output-on-failure -j "$JOBS" || true
sanitizer_built=0
end_step "$builds" || sanitizer_built=$?

windows="Windows build (beside the sanitizer tests)"
start_step "$windows" bash scripts/test-windows.sh --build-only
if [ $sanitizer_built -eq 0 ]; then
  step "sanitizer build: the same tests under ASan + UBSan" ctest --preset asan -j "$JOBS" || true
fi
windows_built=0
end_step "$windows" || windows_built=$?

if [ $sanitizer_built -eq 0 ]; then
  start_step scripts/test-fuzz.sh bash scripts/test-fuzz.sh
fi
if [ $windows_built -eq 0 ]; then
  step scripts/test-windows.sh bash scripts/test-windows.sh || true
fi
if [ $sanitizer_built -eq 0 ]; then
  end_step scripts/test-fuzz.sh || true
fi
for extra in scripts/test-*.sh; do
  case $extra in scripts/test-fuzz.sh | scripts/test-windows.sh) continue ;; esac
  [ -e "$extra" ] || continue
  step "$extra" bash "$extra" || true
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
