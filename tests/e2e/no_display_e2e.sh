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
# All at once: a program facing a display that does not answer waits its
# while for it, and the cases need not wait for each other.
pids=() whats=() nameds=()
for entry in "${cases[@]}"; do
  IFS='|' read -r what environment named <<<"$entry"
  for mode in /S /C; do
    n=${#pids[@]}
    # A runtime folder each: a saver runs once per session.
    mkdir -m 700 "$E2E_TMP/runtime.$n"
    # shellcheck disable=SC2086
    env $environment XDG_RUNTIME_DIR="$E2E_TMP/runtime.$n" "$BIN/tezsaver" $mode \
      >"$E2E_TMP/out.$n" 2>"$E2E_TMP/err.$n" &
    pids+=($!)
    whats+=("$what, $mode")
    nameds+=("$named")
  done
done
for n in "${!pids[@]}"; do
  what=${whats[$n]} err=$E2E_TMP/err.$n
  ends_within 15 "${pids[$n]}"
  [ "$status" = 2 ] || fail "$what: status $status: $(cat "$err")"
  [ "$(wc -l <"$err")" = 1 ] || fail "$what: not one line: $(cat "$err")"
  grep -q "^tezsaver: no se puede abrir la pantalla .*${nameds[$n]}" "$err" || fail "$what: $(cat "$err")"
  [ ! -s "$E2E_TMP/out.$n" ] || fail "$what: output $(cat "$E2E_TMP/out.$n")"
  echo "$what: $(cat "$err")"
done
[ -z "$(ls -A "$E2E_TMP/cwd")" ] || fail "a core dump: $(ls -A "$E2E_TMP/cwd")"
kill -CONT "$stopped_PID"
echo "ok"
