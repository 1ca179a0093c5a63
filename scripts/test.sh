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
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"

passed=0
failed=0
number=0
# step NAME COMMAND...: runs the command with its output in a log of its own.
step() {
  local name=$1
  shift
  number=$((number + 1))
  local log
  log=$logs/test-$number-$(echo "$name" | tr -c 'a-zA-Z0-9\n' '-' | tr -s '-' | sed 's/-$//').log
  local start=$SECONDS
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    printf 'passed  %-58s %5d s  %s\n' "$name" $((SECONDS - start)) "$log"
  else
    failed=$((failed + 1))
    printf 'FAILED  %-58s %5d s  %s\n' "$name" $((SECONDS - start)) "$log"
    # ctest names the failed tests near its end; other tools end with their
    # error.
    tail -n 15 "$log" | sed 's/^/        | /'
  fi
}

sanitizer_tests() {
  cmake --preset asan && cmake --build --preset asan -j "$JOBS" &&
    ctest --preset asan -j "$JOBS"
}

step "release build: unit, window and end-to-end tests" \
  ctest --test-dir build --output-on-failure -j "$JOBS"
step "sanitizer build: the same tests under ASan + UBSan" sanitizer_tests
for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  step "$extra" bash "$extra"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
