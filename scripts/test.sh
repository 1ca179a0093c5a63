#!/usr/bin/env bash
# Runs every test of the project on a built tree: the release build's ctest
# (unit, window and end-to-end tests), the library's tests under the
# sanitizers, the Windows DLLs under Wine, and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

status=0
step() {
  echo
  echo "==== $1"
  shift
  "$@" || status=1
}

step "release: unit, window and end-to-end tests" \
  ctest --test-dir build --output-on-failure -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
step "library and platform under AddressSanitizer + UndefinedBehaviorSanitizer" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  step "$extra" bash "$extra"
done

exit $status
