#!/usr/bin/env bash
# The "/C" mode with real key presses: the configuration dialog appears with
# its title, Esc opens the about box, Enter closes it, Enter again closes the
# dialog, and the profile beside the program then holds the six settings in
# their order, in Windows-1252. A second run starts from a profile with a tick
# interval of 250 and leaves by "Cancelar": the profile then holds the
# clipped 100.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy="$E2E_TMP/copy"
install_copy "$copy"
profile=$copy/tezsaver.INI
config_title="Protector de Pantalla - Configuración"
about_title="Protector de pantalla da TEZ"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
not_viewable() { ! viewable "$1"; }
press() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers "$2"
}

# From no profile: Esc, Enter, Enter.
"$copy/tezsaver" /C &
pid=$!
dialog=$(window_titled "$config_title") || fail "no window titled \"$config_title\""
press "$dialog" Escape
about=$(window_titled "$about_title") || fail "Esc opened no window titled \"$about_title\""
press "$about" Return
wait_until 5 not_viewable "$about" || fail "Enter left the about box open"
viewable "$dialog" || fail "the dialog went with the about box"
press "$dialog" Return
await $pid
[ $status = 0 ] || fail "status $status after Enter"

[ -f "$profile" ] || fail "no profile beside the program"
expected=$(printf '%s\n' "[Anagrama]" "Velocidad=10" "[Puzle]" "Velocidad Horizontal=4" \
  "Velocidad Vertical=1" "Ancho=8" "Alto=5" "N$(printf '\xfa')mero de Movimientos=40")
actual=$(tr -d '\r' <"$profile" | grep -av '^[[:space:]]*$')
[ "$actual" = "$expected" ] || fail "the profile holds:
$(cat -A "$profile")"

# From a profile with 250: Tab to "Cancelar", Space presses it.
printf '[Anagrama]\nVelocidad=250\n' >"$profile"
"$copy/tezsaver" /C &
pid=$!
dialog=$(window_titled "$config_title") || fail "no dialog the second time"
press "$dialog" Tab
press "$dialog" space
await $pid
[ $status = 0 ] || fail "status $status after Cancelar"
tr -d '\r' <"$profile" | grep -aqx 'Velocidad=100' || fail "after Cancelar the profile holds:
$(cat -A "$profile")"
echo "ok"
