#!/usr/bin/env bash
# The Wayland backend's tests on a headless sway of their own, run by an
# unprivileged user (tests/e2e/sway_lib.sh), from a copy of the test
# program that user may read:
#   wayland_backend_on_sway.sh BIN_DIR     (under run_with_display.sh)
set -euo pipefail
BIN=$1
e2e="$(dirname "$0")/../../e2e"
. "$e2e/lib.sh"
command -v sway >/dev/null || fail "sway is not installed (scripts/dev.sh installs it)"
unprivileged_user_ready || fail "no unprivileged user to run the compositor"
copy="$E2E_TMP/copy"
mkdir -p "$copy"
cp "$BIN/wayland_backend_test" "$copy/"
chmod -R a+rX "$copy"
. "$e2e/sway_lib.sh"
command -v grim >/dev/null || fail "grim is not installed (scripts/dev.sh installs it)"
start_sway
wl "$copy/wayland_backend_test"
