#!/usr/bin/env bash
# The Qt backend on the X server of run_with_display.sh, as when Qt serves
# "/S" on X (named by TEZ_SAVER_BACKEND): the shared cases (what each yield
# flushes must be on the screen, and a frame's yield waits for the display)
# and the frames' own rule; then, under a window manager that can minimise
# the form, the pause while no form can be seen.
set -euo pipefail
. "$(dirname "$0")/../../e2e/lib.sh"
QT_BACKEND_TEST_ON_X=1 "$1/qt_backend_test" \
  --gtest_filter='Contract.*:QtBackend.OrdinaryYieldsBetweenFramesHoldTheFrameBack'
openbox >"$E2E_TMP/openbox.log" 2>&1 &
wm=$!
managed() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -qi '"openbox"'
}
wait_until 10 managed || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
QT_BACKEND_TEST_ON_X=1 QT_BACKEND_TEST_WM=1 "$1/qt_backend_test" \
  --gtest_filter='QtBackend.TicksStopWhileNoFormCanBeSeen'
kill $wm
