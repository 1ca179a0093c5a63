#!/usr/bin/env bash
# Without a display to use, "/S" and "/C" end with status 2 and one line on
# standard error that names the display: none given, one nobody serves, one
# that accepts and never answers (a stopped server), a platform Qt does not
# have. No core, no abort, no word of Qt's. The other command lines need no
# display at all (command_line_e2e.sh).
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
# Any core dump would land here.
mkdir -p "$E2E_TMP/cwd"
cd "$E2E_TMP/cwd"
ulimit -c unlimited 2>/dev/null || true

own_display stopped 320x240x24
kill -STOP "$stopped_PID"

# what | environment | what the line names
cases=(
  "no display|-u DISPLAY -u WAYLAND_DISPLAY|DISPLAY no está definida"
  "a display nobody serves|DISPLAY=:64999|\":64999\""
  "a platform Qt lacks|QT_QPA_PLATFORM=nonesuch|QT_QPA_PLATFORM=\"nonesuch\""
  "a display that does not answer|DISPLAY=$stopped|\"$stopped\"): no responde"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what environment named <<<"$entry"
  for mode in /S /C; do
    # shellcheck disable=SC2086
    env $environment "$BIN/tezsaver" $mode >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
    pid=$!
    ends_within 15 $pid
    [ "$status" = 2 ] || fail "$what, $mode: status $status: $(cat "$E2E_TMP/err")"
    [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "$what, $mode: not one line: $(cat "$E2E_TMP/err")"
    grep -q "^tezsaver: no se puede abrir la pantalla .*$named" "$E2E_TMP/err" ||
      fail "$what, $mode: $(cat "$E2E_TMP/err")"
    [ ! -s "$E2E_TMP/out" ] || fail "$what, $mode: output $(cat "$E2E_TMP/out")"
    [ -z "$(ls -A "$E2E_TMP/cwd")" ] || fail "$what, $mode: a core dump"
  done
  echo "$what: $(cat "$E2E_TMP/err")"
done
kill -CONT "$stopped_PID"
echo "ok"
