#!/usr/bin/env bash
# Runs x11_peer_bench on an Xvfb of 1920 x 1080 of its own, beside the
# sliding-puzzle hack (Debian's xscreensaver-data-extra):
#   bench/x11_peer_bench.sh BUILD_BIN_DIR [x11_peer_bench flags]
set -euo pipefail
bin=$(cd "$1" && pwd)
shift
hack=/usr/libexec/xscreensaver/slidescreen
[ -x "$hack" ] || { echo "x11_peer_bench.sh: $hack is missing (apt-get install xscreensaver-data-extra)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
mkfifo "$tmp/fd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$tmp/fd" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 number <"$tmp/fd"
mkdir -m 700 "$tmp/runtime"
DISPLAY=:$number XDG_RUNTIME_DIR=$tmp/runtime HOME=$tmp "$bin/x11_peer_bench" \
  --xserver-pid="$xvfb" --hack="$hack" "$@"
