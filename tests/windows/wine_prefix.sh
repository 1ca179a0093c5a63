#!/bin/sh
# Makes the Wine prefix of the tests once: wine_prefix.sh PREFIX WINEBOOT WINESERVER
# (WINEPREFIX and the other Wine settings come from the environment). A
# prefix only counts as made once wineboot has finished and the server has
# written it out; one left half-made by an interrupted run is made afresh.
set -eu
prefix=$1 wineboot=$2 wineserver=$3
ready=$prefix/.made-by-tests
[ -f "$ready" ] && exit 0

"$wineserver" -k 2>/dev/null || true
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
timeout 300 "$wineboot" -i
"$wineserver" -w
touch "$ready"
