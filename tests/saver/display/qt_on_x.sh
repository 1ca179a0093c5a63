#!/usr/bin/env bash
# The effect tests on the Qt backend, on Qt's X platform and the X server of
# run_with_display.sh: the same frames, paced by a display.
set -euo pipefail
QT_BACKEND_TEST_ON_X=1 "$1/display_offscreen_test"
