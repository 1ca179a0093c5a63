#!/usr/bin/env bash
# The saver under settings that no program of ours writes, and with parts
# missing. Bad values (beyond 16 bits, negative, huge, hexadecimal, empty)
# give their defaults: "/C" closed with "Cancelar" writes back what the
# settings reader made of them (the interval clipped to 100 by the dialog).
# A profile that cannot be read runs on defaults and is left alone: one that
# is no file gives way to the user's own, one that cannot be written either
# makes "/C" say so and end with status 5. A library
# or a function that is missing ends the program with status 2 and a line
# naming both, before anything is written. Nothing ends by a signal.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
src=$(cd "$(dirname "$0")/../.." && pwd)
copy="$E2E_TMP/copy"
install_copy "$copy"
profile="$copy/tezsaver.INI"
# Any core dump would land here.
mkdir -p "$E2E_TMP/cwd"
cd "$E2E_TMP/cwd"
ulimit -c unlimited 2>/dev/null || true

config_title="Protector de Pantalla - Configuración"
has_dialog() { titled "$config_title" >/dev/null; }

# Exit status in words, failing on a signal.
no_crash() {
  local what=$1
  [ "$status" -lt 128 ] || fail "$what ended by signal $((status - 128))"
  [ -z "$(ls -A "$E2E_TMP/cwd")" ] || fail "$what left a core dump"
}

# "/C", then Tab and Space: "Cancelar". The status expected is 0 unless
# given; any other comes with the error box.
run_dialog_cancel() {
  local what=$1 expected=${2:-0}
  "$copy/tezsaver" /C 2>"$E2E_TMP/err" &
  local pid=$!
  wait_until 10 has_dialog || fail "$what: no dialog ($(cat "$E2E_TMP/err"))"
  local id
  id=$(titled "$config_title")
  xdotool windowfocus --sync "$id"
  xdotool key --clearmodifiers Tab
  xdotool key --clearmodifiers space
  finish_with_box $pid
  no_crash "$what"
  [ $status = "$expected" ] || fail "$what: status $status: $(cat "$E2E_TMP/err")"
  [ $box_shown = $((expected != 0)) ] || fail "$what: error box shown: $box_shown"
}

# A write keeps the blanks around "=", so they are not part of the value.
value_of() {
  tr -d '\r' <"$profile" | sed -n "s/^$1=[[:blank:]]*//p" | head -n 1
}
written_values() {
  echo "$(value_of Velocidad) $(value_of 'Velocidad Horizontal') $(value_of 'Velocidad Vertical')" \
    "$(value_of Ancho) $(value_of Alto) $(value_of "N$(printf '\xfa')mero de Movimientos")"
}

# name | Velocidad | Velocidad Horizontal | Velocidad Vertical | Ancho | Alto | Movimientos | written back
long_digits=$(printf '9%.0s' $(seq 5000))
cases=(
  "beyond 16 bits|40000|65540|32768|-32769|99999|70000|10 4 1 8 5 40"
  "negative|-5|-1|-50|-3|-0|-7|10 4 1 8 5 40"
  "huge|1e9|99999999999999999999|1E308|1e400|$long_digits|1D30|10 4 1 8 5 40"
  "hexadecimal|&H10|&h7|&O17|0x10|&H|&HFFFF|10 4 1 8 5 40"
  "empty|||||||10 4 1 8 5 40"
  "at the edges|32767|50|50.4|200|200||100 50 50 8 5 32767"
  "blanks, signs and exponents|	2 5|+3|7abc|1e1|6.5|1D2|25 3 7 10 6 100"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name interval stepx stepy columns rows moves want <<<"$entry"
  {
    printf '[Anagrama]\r\nVelocidad=%s\r\n[Puzle]\r\n' "$interval"
    printf 'Velocidad Horizontal=%s\r\nVelocidad Vertical=%s\r\nAncho=%s\r\nAlto=%s\r\n' \
      "$stepx" "$stepy" "$columns" "$rows"
    [ -z "$moves" ] || printf 'N\xfamero de Movimientos=%s\r\n' "$moves"
  } >"$profile"
  run_dialog_cancel "$name"
  got=$(written_values)
  [ "$got" = "$want" ] || fail "$name: wrote '$got', expected '$want'"
done

# The saver itself runs on such values and ends on a key.
printf '[Anagrama]\nVelocidad=-1\n[Puzle]\nVelocidad Horizontal=1e400\nAncho=&H10\nAlto=40000\n' >"$profile"
"$copy/tezsaver" /S 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_window tezsaver || fail "bad values: no saver window ($(cat "$E2E_TMP/err"))"
wait_until 5 input_grabbed || fail "bad values: the saver took no hold of the input"
kill -0 $pid || fail "bad values: the saver ended by itself"
xdotool key space
await $pid
no_crash "the saver on bad values"
[ $status = 0 ] || fail "the saver on bad values: status $status"

# Profiles that cannot be read: defaults, and the file stays as it was. A
# folder in the profile's place is no profile the user may write: the
# settings go to the user's own.
rm -f "$profile"
mkdir "$profile"
run_dialog_cancel "a directory as the profile"
[ -d "$profile" ] && [ -z "$(ls -A "$profile")" ] || fail "the directory was changed"
own="$XDG_CONFIG_HOME/tezsaver/tezsaver.INI"
tr -d '\r' <"$own" | grep -aqx 'Velocidad=10' || fail "the user's own profile holds: $(cat -A "$own")"
rm -r "$profile" "$XDG_CONFIG_HOME/tezsaver"
# A file the library will not write: the save fails, is said, and changes
# nothing.
printf '[Anagrama]\nVelocidad=50\n\0\n' >"$profile"
cp "$profile" "$E2E_TMP/nul.before"
run_dialog_cancel "a profile holding a NUL byte" 5
cmp -s "$profile" "$E2E_TMP/nul.before" || fail "the profile holding a NUL byte was changed"
grep -q "No se han guardado los ajustes en .$profile" "$E2E_TMP/err" ||
  fail "the failed save said: $(cat "$E2E_TMP/err")"
[ "$(ls -A "$copy" | grep -c INI)" = 1 ] || fail "a failed save left: $(ls -A "$copy")"
rm -f "$profile"

# Missing parts. Each run needs no window: the binding fails at the first
# settings read, in every mode.
expect_missing() {
  local what=$1 dir=$2 pattern=$3
  shift 3
  status=0
  env -u DISPLAY "$dir/tezsaver" "$@" >"$E2E_TMP/out" 2>&1 || status=$?
  no_crash "$what"
  [ $status = 2 ] || fail "$what: status $status: $(cat "$E2E_TMP/out")"
  grep -Eq "$pattern" "$E2E_TMP/out" || fail "$what: said: $(cat "$E2E_TMP/out")"
  [ ! -e "$dir/tezsaver.INI" ] || fail "$what: the profile was written"
}

# expect_error_box WHAT PID PATTERN: the program shows its error box (closed
# here with Return), says PATTERN on its output and ends with status 2.
expect_error_box() {
  local what=$1 pid=$2 pattern=$3
  finish_with_box "$pid"
  no_crash "$what"
  [ $status = 2 ] || fail "$what: status $status: $(cat "$E2E_TMP/out")"
  grep -Eq "$pattern" "$E2E_TMP/out" || fail "$what: said: $(cat "$E2E_TMP/out")"
}

# A stand-in library of our own with only some of the functions.
stub() {
  local dir=$1 name=$2 source=$3
  ${CC:-cc} -shared -fPIC -o "$dir/$name" -I"$src/platform" -I"$src/library/include" -I"$BIN/../include" \
    -x c - -L"$dir" -lwincompat <<<"$source"
}
# The stand-ins take the names the program loads.
vekapi_file=$(soname_of "$BIN/libvekapi.so")
vekdes_file=$(soname_of "$BIN/libvekdes.so")
if ! command -v "${CC:-cc}" >/dev/null; then
  echo "no C compiler: the stand-in libraries are not tested"
else
  no_get="$E2E_TMP/no_get"
  install_copy "$no_get"
  rm -f "$no_get"/libvekapi.so*
  stub "$no_get" "$vekapi_file" '#include "vekapi.h"
int32_t WINAPI VEKSetIni(BSTR s, BSTR k, BSTR v, BSTR f) { (void)s; (void)k; (void)v; (void)f; return 0; }'
  expect_missing "libvekapi.so without VEKGetIni" "$no_get" 'VEKGetIni.*libvekapi\.so|libvekapi\.so.*VEKGetIni' /P 1234

  # Reading works, the write at the end of "/C" cannot be bound: the dialog
  # closes, the program names the function, and the profile stays missing.
  no_set="$E2E_TMP/no_set"
  install_copy "$no_set"
  rm -f "$no_set"/libvekapi.so*
  stub "$no_set" "$vekapi_file" '#include "wincompat.h"
#include "vekapi.h"
BSTR WINAPI VEKGetIni(BSTR s, BSTR k, BSTR f) { (void)s; (void)k; (void)f; return SysAllocStringByteLen("", 0); }'
  "$no_set/tezsaver" /C >"$E2E_TMP/out" 2>&1 &
  pid=$!
  wait_until 10 has_dialog || fail "no dialog with a library lacking VEKSetIni"
  xdotool windowfocus --sync "$(titled "$config_title")"
  xdotool key --clearmodifiers Tab
  xdotool key --clearmodifiers space
  expect_error_box "libvekapi.so without VEKSetIni" $pid 'VEKSetIni.*libvekapi\.so|libvekapi\.so.*VEKSetIni'
  [ ! -e "$no_set/tezsaver.INI" ] || fail "a profile was written without VEKSetIni"
  # Not even a scratch copy: the function is bound before any file is made.
  if ls -A "$no_set" | grep -q '\.save-'; then fail "a scratch copy was left without VEKSetIni"; fi

  no_undes="$E2E_TMP/no_undes"
  install_copy "$no_undes"
  rm -f "$no_undes"/libvekdes.so*
  stub "$no_undes" "$vekdes_file" 'int VEKDes(void) { return 0; }'
  "$no_undes/tezsaver" /S >"$E2E_TMP/out" 2>&1 &
  expect_error_box "libvekdes.so without VEKUnDes" $! 'VEKUnDes.*libvekdes\.so|libvekdes\.so.*VEKUnDes'
fi

# Without the cipher library the saver cannot show its credits (the
# system's copy hidden, where our packages are installed).
if can_hide_system_libraries; then
  no_des="$E2E_TMP/no_des"
  install_copy "$no_des"
  rm -f "$no_des"/libvekdes.so*
  without_system_libraries "$no_des/tezsaver" /S >"$E2E_TMP/out" 2>&1 &
  expect_error_box "no libvekdes.so" $! 'libvekdes\.so.*VEKUnDes|VEKUnDes.*libvekdes\.so'
else
  echo "libvekdes is installed on this machine and cannot be hidden here: its absence is not tried"
fi

# A program path longer than the system gives (over 4,096 bytes): the
# program says it cannot know its folder and ends with status 3, writing
# nothing (once it took "." for its folder and wrote "./.INI").
deep="$E2E_TMP/deep"
mkdir "$deep"
(
  cd "$deep"
  for _ in $(seq 22); do
    name=$(printf 'd%.0s' $(seq 200))
    mkdir "$name"
    cd "$name"
  done
  cp "$BIN/tezsaver" "$BIN"/lib*.so* .
  status=0
  # The loader cannot take the program's folder (its run path) for its
  # libraries there either.
  LD_LIBRARY_PATH="$BIN" ./tezsaver /C >"$E2E_TMP/out" 2>&1 || status=$?
  [ "$status" = 3 ] || fail "a long program path: status $status: $(cat "$E2E_TMP/out")"
  grep -q '^tezsaver: no se puede saber en qué carpeta está el programa' "$E2E_TMP/out" ||
    fail "a long program path, and the program said: $(cat "$E2E_TMP/out")"
  [ -z "$(ls -A | grep -v -e '^tezsaver$' -e '^lib')" ] || fail "a long program path wrote: $(ls -A)"
)
[ -z "$(find "$deep" -name '*.INI')" ] || fail "a long program path left a profile"
rm -rf "$deep" 2>/dev/null || find "$deep" -depth -delete 2>/dev/null || true

echo "ok"
