#!/usr/bin/env bash
# The install, tried as a user would: `cmake --install` of the build into a
# scratch prefix, the installed program ("/S" on the virtual screen, "/C" by
# a user who may not write the prefix, whose settings land in their own
# settings folder, starting from the prefix's, while the prefix stays as it
# was), the libraries it loads (exactly the ones shipped beside it, under the
# names shipped), and the examples built against the installed library: with
# pkg-config, with find_package(vekapi), and the one that binds the exports by
# name.
#   TEZ_BUILD_DIR=build run_with_display.sh tree_test.sh build/bin
set -euo pipefail
BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
build=$(cd "${TEZ_BUILD_DIR:?the build folder}" && pwd)
src=$(cd "$here/../.." && pwd)
prefix="$E2E_TMP/prefix"

cmake --install "$build" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  fail "the install failed: $(cat "$E2E_TMP/install.log")"

# The layout: the program in a folder of its own with links to it, the
# library and its headers and files for other programs, the desktop's files.
libdir=$(dirname "$(find "$prefix" -name libvekapi.so -print -quit)")
private="$prefix/lib/tezsaver"
for file in bin/tezsaver libexec/xscreensaver/tezsaver include/vekapi/vekapi.h \
  include/vekapi/vekapi_version.h share/man/man6/tezsaver.6 share/man/gl/man6/tezsaver.6 \
  share/man/man3/vekapi.3 share/man/gl/man3/vekapi.3 share/applications/tezsaver.desktop \
  share/applications/screensavers/tezsaver.desktop share/xscreensaver/config/tezsaver.xml \
  share/icons/hicolor/scalable/apps/tezsaver.svg share/icons/hicolor/48x48/apps/tezsaver.png \
  etc/tezsaver/tezsaver.INI; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for file in "$libdir/pkgconfig/vekapi.pc" "$libdir/cmake/vekapi/vekapiConfig.cmake" \
  "$private/tezsaver" "$private/tezsaver-qt.so" "$private/libvekdes.so.1" \
  "$private/libwincompat.so.1"; do
  [ -e "$file" ] || fail "not installed: ${file#"$prefix/"}"
done
# The helper libraries are the program's alone: nothing to build against
# them, and none of them in the libraries' folder.
for name in libvekdes libwincompat; do
  found=$(find "$prefix" -name "$name.so*" ! -path "$private/*")
  [ -z "$found" ] || fail "$name outside the program's folder: $found"
done
for header in wincompat.h vekdes.h; do
  [ -z "$(find "$prefix" -name "$header")" ] || fail "$header is installed"
done
# The profile beside the program is the link to the settings every user
# starts from, within the prefix.
[ -L "$private/tezsaver.INI" ] && [ "$(readlink "$private/tezsaver.INI")" = ../../etc/tezsaver/tezsaver.INI ] ||
  fail "lib/tezsaver/tezsaver.INI: $(ls -l "$private/tezsaver.INI" 2>&1)"
# Qt is the module's alone: the program itself links none.
! ldd "$private/tezsaver" | sed 's/ =>.*//' | grep -i qt || fail "the installed program links Qt"
[ "$(readlink -f "$prefix/bin/tezsaver")" = "$(readlink -f "$private/tezsaver")" ] ||
  fail "bin/tezsaver leads to $(readlink -f "$prefix/bin/tezsaver")"
# Where the screen savers lie, the launcher gives the program its "/S" before
# the daemons' options, and passes a mode of the program's own as it is, so
# that "/S" is never doubled. Seen through the program's own answers, with
# no display: "/S" with a window option that names no window says so (one
# without "/S" would show nothing), "/S" alone finds no display.
launcher="$prefix/libexec/xscreensaver/tezsaver"
[ -x "$launcher" ] && head -n 1 "$launcher" | grep -qx '#!/bin/sh' || fail "the launcher is no shell script"
# arguments | status | what the program says (a pattern; empty: nothing)
while IFS='|' read -r arguments expected said; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY "$launcher" $arguments >"$E2E_TMP/out" 2>&1 && got=0 || got=$?
  [ "$got" = "$expected" ] || fail "launcher $arguments: status $got: $(cat "$E2E_TMP/out")"
  if [ -z "$said" ]; then
    [ ! -s "$E2E_TMP/out" ] || fail "launcher $arguments said: $(cat "$E2E_TMP/out")"
  else
    grep -Eq "$said" "$E2E_TMP/out" || fail "launcher $arguments said: $(cat "$E2E_TMP/out")"
  fi
done <<'END'
--window-id zz|2|^tezsaver: --window-id "zz" no es
-window-id 0x0|2|^tezsaver: --window-id "0x0" no es
/S --window-id zz|2|^tezsaver: --window-id "zz" no es
/s --window-id zz|2|^tezsaver: --window-id "zz" no es
|2|^tezsaver: no se puede abrir la pantalla
-root|2|^tezsaver: no se puede abrir la pantalla
/S|2|^tezsaver: no se puede abrir la pantalla
/C|2|^tezsaver: no se puede abrir la pantalla
/P 1234|0|
/S /P|0|
--version|0|^tezsaver [0-9]
END
grep -qx "Exec=\"$prefix/bin/tezsaver\" /C" "$prefix/share/applications/tezsaver.desktop" ||
  fail "the settings entry: $(cat "$prefix/share/applications/tezsaver.desktop")"
grep -qx "Exec=\"$prefix/libexec/xscreensaver/tezsaver\" /S" \
  "$prefix/share/applications/screensavers/tezsaver.desktop" ||
  fail "the saver's entry: $(cat "$prefix/share/applications/screensavers/tezsaver.desktop")"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix"/share/applications/tezsaver.desktop \
    "$prefix"/share/applications/screensavers/tezsaver.desktop || fail "a desktop entry is not valid"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/xscreensaver/config/tezsaver.xml" || fail "tezsaver.xml is no XML"
fi
# Nothing installed points back into the build or the sources.
if grep -rlaF -e "$build" -e "$src" "$prefix" >"$E2E_TMP/refs"; then
  fail "files naming the build or source tree: $(cat "$E2E_TMP/refs")"
fi

# "/S", as installed: the saver covers the screen and ends on a key. The
# loader says what it loaded: each library of ours from the program's own
# folder, by a name found there; and the folder holds no name that nothing
# loads (the files its links lead to apart).
LD_DEBUG=libs LD_DEBUG_OUTPUT="$E2E_TMP/loader" "$prefix/bin/tezsaver" /S 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_window tezsaver || fail "the installed saver shows no window: $(cat "$E2E_TMP/err")"
wait_until 5 input_grabbed || fail "the installed saver took no hold of the input"
# The cipher library is bound when the first credit line is drawn.
vekdes_bound() { grep -qs 'calling init: .*/libvekdes' "$E2E_TMP"/loader.*; }
wait_until 10 vekdes_bound || fail "the installed saver never loaded libvekdes"
xdotool key space
await $pid
[ $status = 0 ] || fail "the installed saver ended with status $status: $(cat "$E2E_TMP/err")"
folder=$(readlink -f "$private")
loaded=$(sed -n 's/.*calling init: //p' "$E2E_TMP"/loader.* | sort -u)
ours=$(grep -E '/lib(vekapi|vekdes|wincompat)\.so' <<<"$loaded" || true)
[ "$(wc -l <<<"$ours")" = 3 ] || fail "the saver loaded these of ours: $ours"
while read -r library; do
  [ "$(dirname "$library")" = "$folder" ] || fail "loaded from elsewhere: $library"
done <<<"$ours"
for entry in "$folder"/*; do
  name=$(basename "$entry")
  [ -e "$entry" ] || fail "a link that leads nowhere: $name"
  # The program, its Qt module, which "/C" loads (below), and its profile.
  case $name in tezsaver | tezsaver-qt.so | tezsaver.INI) continue ;; esac
  grep -qxF "$entry" <<<"$ours" && continue
  # A file (not a link) that a name loaded leads to.
  if [ ! -L "$entry" ]; then
    for library in $ours; do
      [ "$(readlink -f "$library")" = "$entry" ] && continue 2
    done
  fi
  fail "installed beside the program, loaded by no one: $name"
done

# "/C" by a user who may not write the prefix: the settings go to the user's
# own profile, which starts from the prefix's; nothing in the prefix changes.
if unprivileged_user_ready; then
  sed -i 's/^Velocidad=10$/Velocidad=25/' "$prefix/etc/tezsaver/tezsaver.INI"
  [ "$(id -u)" = 0 ] || chmod -R a-w "$prefix"
  prefix_state() { (cd "$prefix" && find . -printf '%p %y %s %m %T@\n' | sort); }
  unchanged=$(prefix_state)
  as_unprivileged "$prefix/bin/tezsaver" /C 2>"$E2E_TMP/err" &
  pid=$!
  dialog=$(window_titled "Protector de Pantalla - Configuración") ||
    fail "no dialog for the unprivileged user: $(cat "$E2E_TMP/err")"
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers Return
  finish_with_box $pid
  [ $status = 0 ] && [ $box_shown = 0 ] || fail "\"/C\" ended with status $status: $(cat "$E2E_TMP/err")"
  own="$user_config/tezsaver/tezsaver.INI"
  [ -f "$own" ] || fail "no profile in the user's settings folder: $(ls -AR "$user_home")"
  tr -d '\r' <"$own" | grep -qx 'Velocidad=25' || fail "the user's profile holds: $(cat -A "$own")"
  [ "$(prefix_state)" = "$unchanged" ] || fail "the prefix changed: $(diff <(echo "$unchanged") <(prefix_state))"
  [ "$(id -u)" = 0 ] || chmod -R u+w "$prefix"
fi

# Programs of others, against the install alone: the examples.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --variable=prefix vekapi)" = "$prefix" ] ||
  fail "vekapi.pc: prefix=$(pkg-config --variable=prefix vekapi), installed to $prefix"
expected="[abc  ] Z $(sed -n 's/^Version: //p' "$libdir/pkgconfig/vekapi.pc")"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$E2E_TMP/pc_caller" "$src/examples/vekapi_caller.c" \
  $(pkg-config --cflags --libs vekapi) || fail "the caller does not build with pkg-config"
[ "$(LD_LIBRARY_PATH="$libdir" "$E2E_TMP/pc_caller")" = "$expected" ] ||
  fail "the pkg-config caller printed: $(LD_LIBRARY_PATH="$libdir" "$E2E_TMP/pc_caller")"

cmake -S "$src/examples/cmake" -B "$E2E_TMP/caller-build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$E2E_TMP/caller.log" 2>&1 && cmake --build "$E2E_TMP/caller-build" >>"$E2E_TMP/caller.log" 2>&1 ||
  fail "the caller does not build with find_package(vekapi): $(cat "$E2E_TMP/caller.log")"
[ "$("$E2E_TMP/caller-build/vekapi_caller")" = "$expected" ] ||
  fail "the find_package caller printed: $("$E2E_TMP/caller-build/vekapi_caller")"

# The example that binds by name, with the library's name it holds itself:
# the installed one, which gives the byte strings too.
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$E2E_TMP/bind_exports" "$src/examples/bind_exports.c" \
  $(pkg-config --cflags vekapi) -ldl
LD_LIBRARY_PATH="$libdir" "$E2E_TMP/bind_exports" >"$E2E_TMP/bound" 2>&1 ||
  fail "the example cannot bind the installed libraries: $(cat "$E2E_TMP/bound")"
grep -q 'VEKPadR("abc", 5) *\[abc  \]' "$E2E_TMP/bound" || fail "the example printed: $(cat "$E2E_TMP/bound")"
echo "ok"
