#!/usr/bin/env bash
# The backend is chosen as the program runs, and Qt is a module beside the
# program: the program links no Qt. A copy whose module is missing or broken
# says so in one line naming the file and the loader's reason, with status 2,
# for "/C" and for "/S" where Qt is the way to the screen (a Qt platform
# named); so does a TEZ_SAVER_BACKEND the program lacks, and "/S" given a
# daemon's window through Qt, which draws into none. On an X screen that
# the X11 backend does not draw on, "/S" is Qt's. With no session
# bus, "/C" starts none (no dbus-launch, no dbus-daemon) and ends at once.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"

# (The libraries' names only: a build folder's path may hold the letters.)
! ldd "$BIN/tezsaver" | sed 's/ =>.*//' | grep -i qt || fail "the program links Qt"

# run_to_end ENV... -- ARGS: runs a copy's program to its end (bounded);
# status, and its standard error in $E2E_TMP/err.
run_to_end() {
  local environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env "${environment[@]}" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  ends_within 15 $!
}
one_line() {
  [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "$1: not one line: $(cat "$E2E_TMP/err")"
}

copy="$E2E_TMP/copy"
install_copy "$copy"
module=$(cd "$copy" && ls tezsaver-*.so)
# fault | what the loader's reason says
for entry in "missing|No such file" "broken|invalid ELF header|file too short" \
  "foreign|TezsaverBackendModule"; do
  fault=${entry%%|*}
  reason=${entry#*|}
  case $fault in
    missing) rm -f "$copy/$module" ;;
    broken) printf 'no library\n' >"$copy/$module" ;;
    # A library, but not a module of ours.
    foreign) cp "$BIN/libwincompat.so" "$copy/$module" ;;
  esac
  for mode in /C /S; do
    run_to_end QT_QPA_PLATFORM=offscreen -- "$copy/tezsaver" $mode
    [ "$status" = 2 ] || fail "$fault module, $mode: status $status: $(cat "$E2E_TMP/err")"
    one_line "$fault module, $mode"
    grep -q "^tezsaver: No se puede cargar el módulo $copy/$module (" "$E2E_TMP/err" ||
      fail "$fault module, $mode: $(cat "$E2E_TMP/err")"
    grep -Eq "$reason" "$E2E_TMP/err" || fail "$fault module, $mode: no reason: $(cat "$E2E_TMP/err")"
  done
  echo "$fault module: $(cat "$E2E_TMP/err")"
done

for mode in /C /S; do
  run_to_end TEZ_SAVER_BACKEND=nonesuch -- "$BIN/tezsaver" $mode
  [ "$status" = 2 ] || fail "TEZ_SAVER_BACKEND=nonesuch, $mode: status $status"
  one_line "TEZ_SAVER_BACKEND=nonesuch, $mode"
  grep -q '^tezsaver: TEZ_SAVER_BACKEND="nonesuch" .*qt' "$E2E_TMP/err" ||
    fail "TEZ_SAVER_BACKEND=nonesuch, $mode: $(cat "$E2E_TMP/err")"
done
echo "TEZ_SAVER_BACKEND=nonesuch: $(cat "$E2E_TMP/err")"

# Qt draws into no daemon's window: "/S" named to Qt with one, as the
# variable or after "/S", ends with status 2 and one line, never with a
# window over the screen that takes the input the daemon keeps.
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
# variable | arguments | what the line names as the window's giver
while IFS='|' read -r variable arguments giver; do
  # shellcheck disable=SC2086
  run_to_end TEZ_SAVER_BACKEND=qt "$variable" -- "$BIN/tezsaver" $arguments
  [ "$status" = 2 ] || fail "Qt given a window ($arguments): status $status: $(cat "$E2E_TMP/err")"
  one_line "Qt given a window ($arguments)"
  grep -q "^tezsaver: la ventana $root de $giver " "$E2E_TMP/err" ||
    fail "Qt given a window ($arguments): $(cat "$E2E_TMP/err")"
done <<END
XSCREENSAVER_WINDOW=$root|/S|XSCREENSAVER_WINDOW
TEZ_NONE=|/S --window-id $root|--window-id
XSCREENSAVER_WINDOW=0x7|/S -window-id $root|--window-id
END
echo "Qt given a window: $(cat "$E2E_TMP/err")"

# An X screen of 16 bits a pixel, which the X11 backend does not draw on:
# "/S" is Qt's there, over the screen, ended by a key, with nothing said.
# The X11 backend named there says why it does not draw, with status 2.
own_display shallow 640x480x16
(
  export DISPLAY=$shallow
  "$BIN/tezsaver" /S 2>"$E2E_TMP/err" &
  pid=$!
  wait_until 10 has_window tezsaver || fail "16 bits: no saver window: $(cat "$E2E_TMP/err")"
  wait_until 5 input_grabbed || fail "16 bits: the saver took no hold of the input"
  xdotool key shift
  ends_within 5 $pid
  [ "$status" = 0 ] || fail "16 bits: status $status after a key: $(cat "$E2E_TMP/err")"
  [ ! -s "$E2E_TMP/err" ] || fail "16 bits: the saver said: $(cat "$E2E_TMP/err")"
  run_to_end TEZ_SAVER_BACKEND=x11 -- "$BIN/tezsaver" /S
  [ "$status" = 2 ] || fail "16 bits, x11 named: status $status: $(cat "$E2E_TMP/err")"
  one_line "16 bits, x11 named"
  grep -q '^tezsaver: .*no es de color verdadero' "$E2E_TMP/err" ||
    fail "16 bits, x11 named: $(cat "$E2E_TMP/err")"
)
echo "a screen of 16 bits: the saver through Qt; x11 named: $(cat "$E2E_TMP/err")"

# --- No session bus: "/C" on this bare X server starts none.
on_this_display() {
  tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -Eqx "DISPLAY=$DISPLAY(\.[0-9]+)?"
}
buses() {
  local pid
  for pid in $(pgrep -x dbus-launch || true) $(pgrep -x dbus-daemon || true); do
    if on_this_display "$pid"; then echo "$pid"; fi
  done | sort
}
before=$(buses)
env -u DBUS_SESSION_BUS_ADDRESS "$BIN/tezsaver" /C 2>"$E2E_TMP/err" &
pid=$!
dialog=$(window_titled "Protector de Pantalla - Configuración") ||
  fail "no dialog: $(cat "$E2E_TMP/err")"
[ "$(buses)" = "$before" ] || fail "\"/C\" started a bus: $(comm -13 <(echo "$before") <(buses))"
xdotool windowfocus --sync "$dialog" key --clearmodifiers Return
ends_within 5 $pid
[ "$status" = 0 ] || fail "\"/C\" with no bus: status $status: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/err" ] || fail "\"/C\" with no bus said: $(cat "$E2E_TMP/err")"
[ "$(buses)" = "$before" ] || fail "\"/C\" left a bus: $(comm -13 <(echo "$before") <(buses))"
echo "no session bus: \"/C\" started none, and ended within $took_ms ms of Return"
echo "ok"
