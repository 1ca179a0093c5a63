#!/usr/bin/env bash
# The configuration dialog driven by keys alone, through the X server: Tab
# reaches "Velocidade" and the rows bar, Shift+Tab the columns bar; Right
# raises the horizontal bars and Up adds a row; Enter saves. The same steps
# made with the mouse on the bars' arrows save the same values. A bar with
# the focus looks different on the screen from one without.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy=$E2E_TMP/copy
install_copy "$copy"
profile=$copy/tezsaver.INI
config_title="Protector de Pantalla - Configuración"

keys() { xdotool key --clearmodifiers --delay 30 "$@"; }
# The bars in dialog pixels (their twips at 15 a pixel): hsbVel at 28,56
# (235 x 22), the columns bar at 289,238 (142 x 19), the rows bar at 430,142
# (19 x 97).
shot() { import -window "$dialog" -crop "$1" +repage "$2"; }
saved() {
  tr -d '\r' <"$profile" | grep -E '^(Velocidad|Ancho|Alto)=' | tr '\n' ' '
}

"$copy/tezsaver" /C &
pid=$!
dialog=$(window_titled "$config_title") || fail "no dialog"
xdotool windowfocus --sync "$dialog"
shot 235x22+28+56 "$E2E_TMP/unfocused.png"
keys Tab Tab Tab
shot 235x22+28+56 "$E2E_TMP/focused.png"
differing=$(compare -metric AE "$E2E_TMP/unfocused.png" "$E2E_TMP/focused.png" null: 2>&1 || true)
[ "${differing%% *}" -gt 0 ] || fail "\"Velocidade\" looks the same with the focus as without"
keys Right Right Right Tab Up Tab
# The number box handed the focus to "Aceptar"; back to the columns bar.
keys shift+Tab shift+Tab shift+Tab shift+Tab Right Return
await $pid
[ $status = 0 ] || fail "status $status after Enter"
by_keys=$(saved)
[ "$by_keys" = "Velocidad=13 Ancho=9 Alto=6 " ] || fail "the keys saved: $by_keys"

rm "$profile"
"$copy/tezsaver" /C &
pid=$!
dialog=$(window_titled "$config_title") || fail "no dialog the second time"
click() { xdotool mousemove --window "$dialog" "$1" "$2" click 1; }
for _ in 1 2 3; do click 258 67; done   # the right arrow of "Velocidade"
click 426 247                            # the right arrow of the columns bar
click 439 146                            # the up arrow of the rows bar
xdotool windowfocus --sync "$dialog"
keys Return
await $pid
[ $status = 0 ] || fail "status $status after the clicks"
[ "$(saved)" = "$by_keys" ] || fail "the mouse saved $(saved), the keys $by_keys"
echo "ok"
