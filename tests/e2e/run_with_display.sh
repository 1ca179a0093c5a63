#!/usr/bin/env bash
# Runs one end-to-end script on a virtual X screen of its own:
#   run_with_display.sh SCRIPT BIN_DIR
# Xvfb picks a free display itself (-displayfd), so tests run side by side
# without racing for one; the script gets DISPLAY, a private
# XDG_RUNTIME_DIR, HOME and XDG_CONFIG_HOME, and E2E_TMP, all removed after.
# E2E_SCREEN sets the screen (default 1024x768x24).
set -euo pipefail
script=$1
bin=$(cd "$2" && pwd)

E2E_TMP=$(mktemp -d /tmp/e2e.XXXXXX)
export E2E_TMP
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  # A script may have taken the write bits away from some of its folders.
  chmod -R u+w "$E2E_TMP" 2>/dev/null
  rm -rf "$E2E_TMP"
}
trap cleanup EXIT

mkfifo "$E2E_TMP/displayfd"
Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -noreset -nolisten tcp 3>"$E2E_TMP/displayfd" \
  >"$E2E_TMP/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$E2E_TMP/displayfd" || { echo "Xvfb did not start"; cat "$E2E_TMP/xvfb.log"; exit 1; }
export DISPLAY=":$number"

mkdir -m 700 "$E2E_TMP/runtime" "$E2E_TMP/home"
export XDG_RUNTIME_DIR="$E2E_TMP/runtime" HOME="$E2E_TMP/home" XDG_CONFIG_HOME="$E2E_TMP/home/.config"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
bash "$script" "$bin"
