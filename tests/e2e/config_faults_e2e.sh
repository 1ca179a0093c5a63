#!/usr/bin/env bash
# The faults a desktop brings to "/C". The dialog's window destroyed by
# another client closes the dialog as its close button does: the program says
# so on standard error, saves as it does then and ends with status 0, and the
# next "/C" shows its dialog (the lock is gone). The about box destroyed so
# goes back to the dialog. The X server killed under the dialog ends the
# program with status 0 and a line naming the display, the lock gone too.
# Each end is waited for with a bound far above the second it takes, and the
# time it took is printed.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
probe="$BIN/x_probe"
copy="$E2E_TMP/copy"
install_copy "$copy"
profile=$copy/tezsaver.INI
config_title="Protector de Pantalla - Configuración"
about_title="Protector de pantalla da TEZ"
press() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers "$2"
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
not_viewable() { ! viewable "$1"; }

# The dialog's window destroyed.
"$copy/tezsaver" /C 2>"$E2E_TMP/err" &
pid=$!
dialog=$(window_titled "$config_title") || fail "no window titled \"$config_title\""
"$probe" destroy "$dialog"
ends_within 10 $pid
echo "dialog destroyed by another client: ended in $took_ms ms"
[ "$status" = 0 ] || fail "dialog destroyed: status $status: $(cat "$E2E_TMP/err")"
grep -q '^tezsaver: otro programa ha destruido la ventana' "$E2E_TMP/err" ||
  fail "dialog destroyed, and the program said: $(cat "$E2E_TMP/err")"
[ -f "$profile" ] || fail "dialog destroyed: nothing saved, unlike its close button"

# The lock went with it; the about box destroyed goes back to the dialog.
"$copy/tezsaver" /C 2>"$E2E_TMP/err" &
pid=$!
dialog=$(window_titled "$config_title") || fail "no dialog after the destroyed one: $(cat "$E2E_TMP/err")"
press "$dialog" Escape
about=$(window_titled "$about_title") || fail "Esc opened no window titled \"$about_title\""
"$probe" destroy "$about"
wait_until 10 not_viewable "$about" 2>/dev/null || true
sleep 0.5
kill -0 $pid || fail "the program ended with its about box: $(cat "$E2E_TMP/err")"
viewable "$dialog" || fail "the dialog went with the about box"
press "$dialog" Return
ends_within 10 $pid
[ "$status" = 0 ] || fail "after the about box was destroyed: status $status: $(cat "$E2E_TMP/err")"

# The X server killed under the dialog.
own_display dying 640x480x24
DISPLAY=$dying "$copy/tezsaver" /C 2>"$E2E_TMP/err" &
pid=$!
dying_dialog() { DISPLAY=$dying titled "$config_title" >/dev/null; }
wait_until 10 dying_dialog || fail "no dialog on the second display: $(cat "$E2E_TMP/err")"
kill -9 "$dying_PID"
wait "$dying_PID" 2>/dev/null || true
ends_within 10 $pid
echo "X server killed under the dialog: ended in $took_ms ms"
[ "$status" = 0 ] || fail "X server killed: status $status: $(cat "$E2E_TMP/err")"
grep -q "^tezsaver: se perdió la conexión con la pantalla \"$dying\"" "$E2E_TMP/err" ||
  fail "X server killed, and the program said: $(cat "$E2E_TMP/err")"
"$copy/tezsaver" /C 2>"$E2E_TMP/err" &
pid=$!
window_titled "$config_title" >/dev/null || fail "no dialog after the X server was killed: $(cat "$E2E_TMP/err")"
kill $pid
wait $pid 2>/dev/null || true
echo "ok"
