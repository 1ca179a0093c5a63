#!/usr/bin/env bash
# The effect tests on the X11 backend, on the X server of run_with_display.sh;
# hosted in a daemon's window when X11_TEST_HOSTED is set.
set -euo pipefail
"$1/display_x11_test" ${X11_TEST_HOSTED:+--hosted}
