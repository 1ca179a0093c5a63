#!/usr/bin/env bash
# Under real window managers (openbox, then xfwm4) both dialogs get a frame
# that offers no maximise: the window manager lists no maximise among the
# window's allowed actions, and a request to maximise it (as a pager or a key
# binding sends) leaves its size alone. Where the window manager takes the
# dialogs' word for it (xfwm4, which then draws no button but shade), no
# minimise is offered either; openbox offers minimise and close to every
# window whatever it asks.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy=$E2E_TMP/copy
install_copy "$copy"
config_title="Protector de Pantalla - Configuración"
about_title="Protector de pantalla da TEZ"

managed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -q '_NET_WM_ACTION'; }
# wm_named NAME: the running window manager says it is NAME.
wm_named() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -qi "\"$1\""
}
size_of() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
size_changed() { [ "$(size_of "$1")" != "$2" ]; }

# check_frame WM WINDOW TITLE: what the window manager offers for it.
check_frame() {
  local wm=$1 window=$2 title=$3
  wait_until 10 managed "$window" || fail "$wm did not manage \"$title\""
  local actions
  actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
  case $actions in
    *MAXIMIZE*) fail "$wm offers maximise for \"$title\": $actions" ;;
  esac
  if [ "$wm" = xfwm4 ]; then
    case $actions in
      *MINIMIZE*) fail "$wm offers minimise for \"$title\": $actions" ;;
    esac
  fi
  local before
  before=$(size_of "$window")
  "$BIN/x_probe" maximize "$window"
  # Nothing tells when a window manager has decided: watch the size a while.
  ! wait_until 1 size_changed "$window" "$before" ||
    fail "$wm maximised \"$title\" from $before to $(size_of "$window")"
}

for wm in openbox "xfwm4 --compositor=off"; do
  name=${wm%% *}
  # In a session bus of its own, as a desktop's window manager has one (xfwm4
  # reads its settings over it): the bus ends when the manager does.
  rm -f "$E2E_TMP/wm.pid"
  dbus-run-session -- sh -c 'echo $$ >"$0" && exec "$@"' "$E2E_TMP/wm.pid" $wm \
    >"$E2E_TMP/$name.log" 2>&1 &
  session=$!
  wait_until 10 test -s "$E2E_TMP/wm.pid" || fail "no session bus for $name: $(cat "$E2E_TMP/$name.log")"
  wm_pid=$(cat "$E2E_TMP/wm.pid")
  wait_until 10 wm_named "$name" || fail "$name did not start: $(cat "$E2E_TMP/$name.log")"
  "$copy/tezsaver" /C &
  pid=$!
  dialog=$(window_titled "$config_title") || fail "no dialog under $name"
  check_frame "$name" "$dialog" "$config_title"
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers Escape
  about=$(window_titled "$about_title") || fail "Esc opened no about box under $name"
  check_frame "$name" "$about" "$about_title"
  xdotool windowfocus --sync "$about"
  xdotool key --clearmodifiers Return
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers Return
  await $pid
  [ $status = 0 ] || fail "status $status under $name"
  kill $wm_pid
  wait $session 2>/dev/null || true
done
echo "ok"
