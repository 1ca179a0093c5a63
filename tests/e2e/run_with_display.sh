#!/usr/bin/env bash
# Runs one end-to-end script on a virtual X screen of its own:
#   run_with_display.sh SCRIPT BIN_DIR [ARGUMENT...]
# Xvfb picks a free display itself (-displayfd), so tests run side by side
# without racing for one; the script gets DISPLAY, a private
# XDG_RUNTIME_DIR, HOME and XDG_CONFIG_HOME, and E2E_TMP, all removed after.
# E2E_SCREEN sets the screen (default 1024x768x24).
#
# Every process the script starts ends with it, however it ends. Where a PID
# namespace can be made, all of it runs in one of its own: when its first
# process (this shell) ends, the kernel ends every process left in it, even
# one that left its parent's session, even when ctest kills the test at its
# time-out. The script runs in a process group of its own as well, which the
# cleanup ends: all that is left where no namespace can be made.
set -euo pipefail
if [ -z "${E2E_NAMESPACE:-}" ] && unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
  E2E_NAMESPACE=1 exec unshare --pid --fork --kill-child --mount-proc bash "$0" "$@"
fi
script=$1
bin=$(cd "$2" && pwd)
shift 2

E2E_TMP=$(mktemp -d /tmp/e2e.XXXXXX)
export E2E_TMP
# True while a process other than this shell is alive (not a zombie) in the
# namespace.
others_alive() {
  local stat state
  for stat in /proc/[0-9]*/stat; do
    [ "$stat" != /proc/$$/stat ] || continue
    read -r _ _ state _ <"$stat" 2>/dev/null || continue
    [ "$state" = Z ] || return 0
  done
  return 1
}
cleanup() {
  local status=$?
  if [ -n "${script_pid:-}" ]; then
    kill -TERM -- "-$script_pid" 2>/dev/null || true
  fi
  if [ -n "${E2E_NAMESPACE:-}" ] && [ $$ = 1 ]; then
    # Asked first, so that X servers remove their sockets and locks; then made.
    kill -TERM -1 2>/dev/null || true
    for _ in $(seq 50); do
      others_alive || break
      sleep 0.1
    done
    kill -KILL -1 2>/dev/null || true
  fi
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  # A script may have taken the write bits away from some of its folders.
  chmod -R u+w "$E2E_TMP" 2>/dev/null
  rm -rf "$E2E_TMP"
  exit $status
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
# No session bus: an address where none answers, so that a library that asks
# for one is told at once, and none starts one that would outlive the test
# (a script that needs a bus starts its own, dbus-run-session).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus"
# The script leads a process group of its own, ended by the cleanup (-w: the
# status is the script's even where setsid has to fork).
setsid -w bash "$script" "$bin" "$@" &
script_pid=$!
wait "$script_pid"
