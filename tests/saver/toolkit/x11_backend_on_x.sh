#!/usr/bin/env bash
# The X11 backend's tests on the X server of run_with_display.sh, with
# the test program's arguments after the folder.
set -euo pipefail
"$1/x11_backend_test" "${@:2}"
