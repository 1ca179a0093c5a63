#!/usr/bin/env bash
# The "/C" mode end to end, on a virtual X screen with real key presses: the
# configuration dialog appears with its title, Esc opens the about box, Enter
# closes it, Enter again closes the dialog, and the profile beside the
# program then holds the six settings in their order, in Windows-1252. A
# second run starts from a profile with a tick interval of 250 and leaves by
# "Cancelar": the profile then holds the clipped 100.
#
# Usage: config_dialog_e2e.sh BIN_FOLDER   (the build's bin folder)
set -euo pipefail

bin=${1:?usage: $0 BIN_FOLDER}
bin=$(cd "$bin" && pwd)
if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 800x600x24 -noreset" bash ${E2E_TRACE:+-x} "$0" "$bin"
fi

work=$(mktemp -d)
saver_pid=
cleanup() {
  if [ -n "$saver_pid" ]; then kill "$saver_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# A copy of the installed files, so the profile is written beside this copy.
mkdir -p "$work/bin" "$work/run" "$work/config"
cp "$bin/tezsaver" "$bin"/*.so* "$work/bin/"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
profile=$work/bin/tezsaver.INI

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Prints the id of the visible window with exactly this title, waiting up to
# ten seconds for it.
window_titled() {
  local title=$1 id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

window_gone() {
  local id=$1
  for _ in $(seq 100); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  return 1
}

saver_ended() {
  for _ in $(seq 100); do
    kill -0 "$saver_pid" 2>/dev/null || { wait "$saver_pid"; saver_pid=; return 0; }
    sleep 0.1
  done
  return 1
}

press() {
  local id=$1 key=$2
  xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers "$key"
}

config_title="Protector de Pantalla - Configuración"
about_title="Protector de pantalla da TEZ"

# --- From no profile: Esc, Enter, Enter.
"$work/bin/tezsaver" /C &
saver_pid=$!
dialog=$(window_titled "$config_title") || fail "no window titled \"$config_title\""
press "$dialog" Escape
about=$(window_titled "$about_title") || fail "Esc opened no window titled \"$about_title\""
press "$about" Return
window_gone "$about" || fail "Enter left the about box open"
kill -0 "$saver_pid" 2>/dev/null || fail "the dialog closed with the about box"
xwininfo -id "$dialog" | grep -q 'Map State: IsViewable' || fail "the dialog went with the about box"
press "$dialog" Return
saver_ended || fail "Enter did not close the dialog"

[ -f "$profile" ] || fail "no profile beside the program"
expected=$(printf '%s\n' "[Anagrama]" "Velocidad=10" "[Puzle]" "Velocidad Horizontal=4" \
  "Velocidad Vertical=1" "Ancho=8" "Alto=5" "N$(printf '\xfa')mero de Movimientos=40")
actual=$(tr -d '\r' <"$profile" | grep -av '^[[:space:]]*$')
[ "$actual" = "$expected" ] || fail "profile holds:
$(cat -A "$profile")"
grep -aq "$(printf 'N\xfamero')" "$profile" || fail "the key is not in Windows-1252"

# --- From a profile with 250: Tab to "Cancelar", Space presses it.
printf '[Anagrama]\nVelocidad=250\n' >"$profile"
"$work/bin/tezsaver" /C &
saver_pid=$!
dialog=$(window_titled "$config_title") || fail "no dialog the second time"
press "$dialog" Tab
press "$dialog" space
saver_ended || fail "\"Cancelar\" did not close the dialog"
grep -aqx 'Velocidad=100' <(tr -d '\r' <"$profile") || fail "after Cancelar the profile holds:
$(cat -A "$profile")"

echo "PASS: /C dialog, about box and profile"
