#!/usr/bin/env bash
# The Wine tests of the saver that need a screen:
#   wine_x.sh prefix PREFIX WINEBOOT WINESERVER   makes their Wine prefix
#   wine_x.sh run [--wm WM] COMMAND...            runs COMMAND on a screen
# A prefix of its own, apart from the DLL tests': one Wine server serves one
# X display at a time, and those tests run without any. "run" starts an X
# server of 640 x 480 at 24 bits (Xvfb picks a free display), sets DISPLAY,
# runs the command, then stops the Wine server of the prefix (WINEPREFIX and
# WINESERVER from the environment), so that the next test starts one on its
# own screen; its status is the command's. With --wm, the window manager WM
# (openbox) runs on the screen: Wine then hides and destroys a window at
# once, where without one it waits two seconds each time for the manager's
# answer.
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
    wm=
    if [ "${1:-}" = --wm ]; then
      wm=$2
      shift 2
    fi
    work=$(mktemp -d /tmp/wine-x.XXXXXX)
    xvfb_pid= wm_pid=
    cleanup() {
      "${WINESERVER:-wineserver}" -k 2>/dev/null || true
      [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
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
    if [ -n "$wm" ]; then
      "$wm" >"$work/wm.log" 2>&1 &
      wm_pid=$!
      # Up once it names itself on the root window.
      up=0
      for _ in $(seq 200); do
        check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
        if [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -qi "\"$(basename "$wm")\""; then
          up=1
          break
        fi
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.05
      done
      [ $up = 1 ] || { echo "wine_x.sh: $wm did not start" >&2; cat "$work/wm.log" >&2; exit 1; }
    fi
    status=0
    "$@" || status=$?
    exit $status
    ;;
  *)
    echo "usage: wine_x.sh prefix PREFIX WINEBOOT WINESERVER | run [--wm WM] COMMAND..." >&2
    exit 2
    ;;
esac
