#!/usr/bin/env bash
# The Wine tests of the saver that need a screen:
#   wine_x.sh prefix PREFIX WINEBOOT WINESERVER   makes their Wine prefix
#   wine_x.sh run COMMAND...                      runs COMMAND on a screen
# A prefix of its own, apart from the DLL tests': one Wine server serves one
# X display at a time, and those tests run without any. "run" starts an X
# server of 640 x 480 at 24 bits (Xvfb picks a free display), sets DISPLAY,
# runs the command, then stops the Wine server of the prefix (WINEPREFIX and
# WINESERVER from the environment), so that the next test starts one on its
# own screen; its status is the command's.
set -euo pipefail

case "$1" in
  prefix)
    prefix=$2
    sh "$(dirname "$0")/../wine_prefix.sh" "$prefix" "$3" "$4"
    # This build of Wine looks for its own fonts in a folder beside its data
    # folder rather than in it, so the faces a program asks for by name ("MS
    # Sans Serif" among them) go missing; in the prefix's Fonts folder every
    # Wine finds them.
    if [ -d /usr/share/wine/fonts ]; then
      for font in /usr/share/wine/fonts/*; do
        ln -sf "$font" "$prefix/drive_c/windows/Fonts/"
      done
    fi
    ;;
  run)
    shift
    work=$(mktemp -d /tmp/wine-x.XXXXXX)
    xvfb_pid=
    cleanup() {
      "${WINESERVER:-wineserver}" -k 2>/dev/null || true
      [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
      rm -rf "$work"
    }
    trap cleanup EXIT
    # Whatever server an earlier test left serves another display.
    "${WINESERVER:-wineserver}" -k 2>/dev/null || true
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 640x480x24 -noreset -nolisten tcp 3>"$work/displayfd" \
      >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <"$work/displayfd" || { cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$number"
    status=0
    "$@" || status=$?
    exit $status
    ;;
  *)
    echo "usage: wine_x.sh prefix PREFIX WINEBOOT WINESERVER | run COMMAND..." >&2
    exit 2
    ;;
esac
