#!/usr/bin/env bash
# The Windows build under Wine: cross-builds VEKAPI.DLL, vekdes.dll and
# Tezsaver.scr (preset "windows", in build-windows/) with the Windows test
# programs beside them, builds the Wine test harness in
# build-windows/wine-tests/, and runs its tests (ctest label "windows").
# TEZ_WINDOWS_BUILD_DIR and TEZ_WINE_TESTS_DIR put the two builds elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build_dir=${TEZ_WINDOWS_BUILD_DIR:-build-windows}
tests_dir=${TEZ_WINE_TESTS_DIR:-$build_dir/wine-tests}

for tool in i686-w64-mingw32-g++ i686-w64-mingw32-objdump wine wineboot Xvfb xdotool xprop import openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows.sh: $tool is missing; bash scripts/dev.sh setup installs it" >&2
    exit 1
  fi
done

# Warnings are errors here, as in the other builds of the test command.
cmake --preset windows -B "$build_dir" -DTEZ_BUILD_TESTS=ON -DTEZ_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"
cmake -S tests/windows -B "$tests_dir" -DTEZ_WINDOWS_BIN="$(realpath "$build_dir")/bin" \
  -DTEZ_WERROR=ON >/dev/null
cmake --build "$tests_dir" -j "$jobs"
# --build-only: both builds, no tests (scripts/test.sh makes them beside
# other tests).
[ "${1:-}" != --build-only ] || exit 0
ctest --test-dir "$tests_dir" -L windows --output-on-failure
