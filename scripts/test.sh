#!/usr/bin/env bash
# Builds the project and runs every test of it: the release build's ctest
# (the libraries, the program end to end, the install), the Debian packages'
# build and their test (install.package: lintian, the files, an install in
# a private copy of the system with its autopkgtest and its purge), the
# sanitizer build's ctest (AddressSanitizer + UndefinedBehaviorSanitizer:
# all of those but the install and the packages, and the saver's own test
# programs), the Windows build's under Wine, and a bounded fuzzing run (the
# scripts/test-*.sh).
# Four lines of work run side by side from the start, each step after the
# one before it in its line: the release build and its tests; the packages;
# the sanitizer build and its tests; the Windows build and its tests, the
# fuzzing build and its run. The builds take the processors while most tests
# wait (on their X servers, the display's pace, Wine).
#
# Each step's whole output goes to a log file in build/logs/ (TEZ_TEST_LOGS
# puts them elsewhere); the terminal gets one line per step, the end of the
# log of a step that failed, and the total. JOBS=N runs N jobs at a time in
# each line (default: one per core).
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

# next_log VARIABLE NAME: sets VARIABLE to the log file of the next step,
# by its number and name.
number=0
next_log() {
  number=$((number + 1))
  printf -v "$1" '%s' \
    "$logs/test-$number-$(echo "$2" | tr -c 'a-zA-Z0-9\n' '-' | tr -s '-' | sed 's/-$//').log"
  export "${1?}"
}
# step NAME LOG COMMAND...: runs the command with its output in LOG, then
# prints the step's line (and the end of the log when it failed) and keeps
# its status beside the log.
step() {
  local name=$1 log=$2 start=$SECONDS status=0
  shift 2
  "$@" >"$log" 2>&1 || status=$?
  local seconds=$((SECONDS - start))
  if [ $status -eq 0 ]; then
    printf 'passed  %-58s %5d s  %s\n' "$name" "$seconds" "$log"
  else
    # ctest names the failed tests near its end; other tools end with their
    # error. One printf: the lines of steps that end together do not mix.
    printf 'FAILED  %-58s %5d s  %s\n%s\n' "$name" "$seconds" "$log" \
      "$(tail -n 15 "$log" | sed 's/^/        | /')"
  fi
  echo $status >"$log.status"
  return $status
}

release_name="release build: libraries, end-to-end and install"
sanitizer_name="sanitizer build: all but the install, and the saver's own tests"
export sanitizer_name
next_log release_build_log "release build"
next_log release_log "$release_name"
next_log sanitizer_build_log "sanitizer build"
next_log sanitizer_log "$sanitizer_name"
next_log fuzz_build_log "fuzzing build"
next_log fuzz_log scripts/test-fuzz.sh
next_log windows_build_log "Windows build"
next_log windows_log scripts/test-windows.sh
packages_name="packages: build, lintian, install, autopkgtest, purge"
export packages_name
next_log packages_log "$packages_name"
rm -f "$logs"/test-*.status

# The lines of work beside the release build's. A build that fails leaves
# the steps that need it unrun.
sanitizer_line() {
  step "sanitizer build" "$sanitizer_build_log" \
    bash -c 'cmake --preset asan && cmake --build --preset asan -j "$JOBS"' || return 0
  step "$sanitizer_name" "$sanitizer_log" ctest --preset asan -j "$JOBS" || true
}
# The Wine tests mostly wait, and end well before the sanitizer tests: the
# fuzzing follows them.
windows_line() {
  if step "Windows build" "$windows_build_log" bash scripts/test-windows.sh --build-only; then
    step scripts/test-windows.sh "$windows_log" bash scripts/test-windows.sh || true
  fi
  step "fuzzing build" "$fuzz_build_log" bash scripts/test-fuzz.sh --build-only || return 0
  step scripts/test-fuzz.sh "$fuzz_log" bash scripts/test-fuzz.sh || true
}
# The packages' build (the install test install.package, a build of the
# program with Debian's flags) needs no other build: it begins at once.
packages_line() {
  step "$packages_name" "$packages_log" bash tests/e2e/run_with_display.sh \
    "$PWD/tests/install/package_test.sh" "$PWD" || true
}
export -f step sanitizer_line windows_line packages_line

# Each line in a session of its own, so that an interrupted run ends all of
# it.
declare -a lines=()
end_all() {
  local pid
  for pid in "${lines[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
  [ -z "${own_runtime:-}" ] || rm -rf "$XDG_RUNTIME_DIR"
}
trap end_all EXIT
for line in packages_line sanitizer_line windows_line; do
  setsid -w bash -c "$line" &
  lines+=($!)
done
# Warnings are errors, as in every build of the test command. The saver's
# own test programs are the sanitizer build's.
if step "release build" "$release_build_log" bash -c \
    'cmake --preset release -DTEZ_WERROR=ON -DTEZ_BUILD_TESTS=ON -DTEZ_SAVER_UNIT_TESTS=OFF &&
     cmake --build --preset release -j "$JOBS"'; then
  step "$release_name" "$release_log" ctest --test-dir build --output-on-failure -j "$JOBS" \
    -E '^install\.package$' || true
fi
for pid in "${lines[@]}"; do wait "$pid" || true; done
lines=()

for extra in scripts/test-*.sh; do
  case $extra in scripts/test-fuzz.sh | scripts/test-windows.sh) continue ;; esac
  [ -e "$extra" ] || continue
  next_log extra_log "$extra"
  step "$extra" "$extra_log" bash "$extra" || true
done

passed=0
failed=0
for status in "$logs"/test-*.status; do
  [ -e "$status" ] || continue
  if [ "$(cat "$status")" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
rm -f "$logs"/test-*.status
# The steps a failed build left unrun count as failed.
if [ $((passed + failed)) -lt $number ]; then
  echo "$((number - passed - failed)) steps did not run: a build before them failed"
  failed=$((number - passed))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
