#!/usr/bin/env bash
# "/C" under Wine: the titled dialog appears, Esc opens the about box, Enter
# closes it, Enter again closes the dialog, and Tezsaver.INI beside the
# program then holds the six settings in their order, written by VEKAPI.DLL
# through Windows' own profile functions (the "ú" as the byte 0xFA).
set -euo pipefail
BIN=$1 WINE=$2
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_saver "$copy"
config_title="Protector de Pantalla - Configuración"
about_title="Protector de pantalla da TEZ"

mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
not_mapped() { ! mapped "$1"; }
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers "$2"
}

"$WINE" "$copy/Tezsaver.scr" /C &
pid=$!
dialog=$(wait_until 20 titled "$config_title" >/dev/null && titled "$config_title") ||
  fail "no window titled \"$config_title\""
press "$dialog" Escape
about=$(wait_until 20 titled "$about_title" >/dev/null && titled "$about_title") ||
  fail "Esc opened no window titled \"$about_title\""
press "$about" Return
wait_until 10 not_mapped "$about" || fail "Enter left the about box open"
mapped "$dialog" || fail "the dialog went with the about box"
[ ! -e "$copy/Tezsaver.INI" ] || fail "the profile was written before the dialog closed"
press "$dialog" Return
wine_await $pid
[ $status = 0 ] || fail "status $status after Enter"

[ -f "$copy/Tezsaver.INI" ] || fail "no Tezsaver.INI beside the program"
expected=$(printf '%s\n' "[Anagrama]" "Velocidad=10" "[Puzle]" "Velocidad Horizontal=4" \
  "Velocidad Vertical=1" "Ancho=8" "Alto=5" "N$(printf '\372')mero de Movimientos=40")
actual=$(tr -d '\r' <"$copy/Tezsaver.INI" | grep -av '^[[:space:]]*$')
[ "$actual" = "$expected" ] || fail "the profile holds:
$(cat -A "$copy/Tezsaver.INI")"
echo "ok"
