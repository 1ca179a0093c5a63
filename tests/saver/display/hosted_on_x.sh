#!/usr/bin/env bash
# The effect tests hosted in a daemon's window, on the X server of
# run_with_display.sh.
set -euo pipefail
"$1/display_hosted_test"
