#!/usr/bin/env bash
# The program's end without a window manager: "/S" after a key and "/C"
# after Enter leave their windows to the system, which takes them with the
# process. Hiding a window first would make Wine wait two seconds for the
# manager's answer, which its trace then reports ("wait_for_withdrawn_state
# ... wait timed out"): the trace shows none at either end. Closing the
# about box, a window hidden while the program goes on, shows that the trace
# reports such a wait.
set -euo pipefail
BIN=$1 WINE=$2
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_saver "$copy"
export WINEDEBUG=fixme+event
not_mapped() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
waited() { grep -c 'wait_for_withdrawn_state.*timed out' "$1" || true; }
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers "$2"
}

xdotool mousemove 320 240
"$WINE" "$copy/Tezsaver.scr" /S 2>"$E2E_TMP/saver.log" &
pid=$!
wait_until 20 has_saver_window || fail "no saver window"
press "$(saver_window)" shift
wine_await $pid "after a key"
[ $status = 0 ] || fail "status $status after a key"
[ "$(waited "$E2E_TMP/saver.log")" = 0 ] || fail "\"/S\" waited at its end:
$(cat "$E2E_TMP/saver.log")"

config_title="Protector de Pantalla - Configuración"
about_title="Protector de pantalla da TEZ"
"$WINE" "$copy/Tezsaver.scr" /C 2>"$E2E_TMP/config.log" &
pid=$!
dialog=$(wait_until 20 titled "$config_title" >/dev/null && titled "$config_title") ||
  fail "no window titled \"$config_title\""
press "$dialog" Escape
about=$(wait_until 20 titled "$about_title" >/dev/null && titled "$about_title") ||
  fail "Esc opened no window titled \"$about_title\""
press "$about" Return
wait_until 10 not_mapped "$about" || fail "Enter left the about box open"
press "$dialog" Return
wine_await $pid "after Enter"
[ $status = 0 ] || fail "status $status after Enter"
[ "$(waited "$E2E_TMP/config.log")" = 1 ] || fail "\"/C\" waited other than once, for the about box:
$(cat "$E2E_TMP/config.log")"
echo "ok"
