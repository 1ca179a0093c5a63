#!/usr/bin/env bash
# The Debian packages, made as the README says (dpkg-buildpackage in a copy
# of the source tree) and judged by Debian's own tools: lintian finds no
# error and no warning; dpkg-deb shows each package's fields and files: the
# program, the libraries under their SONAMEs, what building against them
# needs, each where it belongs, with dependencies that cover every system
# library a file links. dpkg unpacks them into a scratch root, from which
# the program runs, a C caller builds against the -dev package with
# pkg-config, and the manual pages render. Then, in a private mount
# namespace whose /usr shows the packages' files over this machine's (as on
# a machine where they are installed, with nothing installed here), MATE's
# screen saver finds the saver by its entry, starts it and ends it, and
# `man tezsaver` finds its page.
#   run_with_display.sh package_test.sh build/bin
set -euo pipefail
BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
src=$(cd "$here/../.." && pwd)
entry=usr/share/applications/screensavers/tezsaver.desktop

# The MATE case, run in the namespace (below) with the packages unpacked in
# $E2E_TMP/root.
if [ "${2:-}" = --in-namespace ]; then
  mount -t overlay overlay -o "lowerdir=$E2E_TMP/root/usr:/usr" /usr
  settings="$XDG_CONFIG_HOME/glib-2.0/settings"
  mkdir -p "$settings"
  printf "[org/mate/screensaver]\nmode='single'\nthemes=['screensavers-tezsaver']\nlock-enabled=false\n" \
    >"$settings/keyfile"
  export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=MATE
  log="$E2E_TMP/mate.log"
  dbus-run-session -- bash -c '
    source "$1/../e2e/lib.sh"
    log=$2
    mate-screensaver --no-daemon --debug >"$log" 2>&1 &
    daemon=$!
    # Asked before it answers on the bus, the daemon is not there yet.
    wait_until 10 mate-screensaver-command --query >/dev/null 2>&1 || fail "MATE'"'"'s screen saver did not start"
    mate-screensaver-command --activate
    # Its log says which saver it chose and that it started it: the list
    # of processes may miss a saver that the daemon ends on the first input
    # it sees.
    started() { grep -aq "Setting command for job: .\"/usr/libexec/xscreensaver/tezsaver\" /S." "$log" &&
      grep -aq "starting job" "$log"; }
    wait_until 10 started || fail "MATE started no saver: $(grep -a -E "theme|command|job" "$log" | tail -n 5)"
    ! grep -aq -E "Could not start command|No command set" "$log" || fail "MATE could not start it"
    mate-screensaver-command --deactivate
    # The launcher gives way to the program, in the same process.
    running() { pgrep -f "^/usr/(libexec/xscreensaver|lib/tezsaver)/tezsaver /S" >/dev/null; }
    wait_until 5 eval "! running" || fail "the saver still runs after MATE'"'"'s end"
    kill "$daemon"
    wait "$daemon" || true
  ' bash "$here" "$log" || fail "under MATE's screen saver"
  echo "MATE's screen saver chose the saver by its entry, started it and ended it"
  # Installed, the manual pages are found by their names alone.
  man -P cat 6 tezsaver 2>"$E2E_TMP/man.err" | grep -q "XSCREENSAVER_WINDOW" ||
    fail "man tezsaver: $(cat "$E2E_TMP/man.err")"
  man -P cat 3 vekapi 2>"$E2E_TMP/man.err" | grep -q "VEKGetIni" ||
    fail "man 3 vekapi: $(cat "$E2E_TMP/man.err")"
  echo "man tezsaver and man 3 vekapi show the installed pages"
  exit 0
fi

# The source tree without the builds in it: dpkg-buildpackage writes the
# packages beside the tree it builds, so the copy keeps them in $E2E_TMP.
packages="$E2E_TMP/source"
tree="$packages/tezsaver"
mkdir -p "$tree"
tar -C "$src" --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
  --exclude=./debian/.debhelper --exclude=./debian/tmp --exclude=./debian/files \
  --exclude=./debian/tezsaver --exclude=./debian/libvekapi1 --exclude=./debian/libvekapi-dev \
  --exclude='./debian/*.substvars' \
  --exclude='./debian/*debhelper*' -cf - . | tar -C "$tree" -xf -
# Two jobs: the test runs beside others on a machine of two cores.
(cd "$tree" && dpkg-buildpackage -b -uc -us -j2) >"$E2E_TMP/build.log" 2>&1 ||
  fail "dpkg-buildpackage failed: $(tail -n 40 "$E2E_TMP/build.log")"
changes=$(find "$packages" -maxdepth 1 -name 'tezsaver_*.changes')
[ -f "$changes" ] || fail "no .changes file: $(ls "$packages")"

if ! lintian --fail-on error,warning --info "$changes" >"$E2E_TMP/lintian.log" 2>&1; then
  fail "lintian: $(grep -E '^[EW]:' "$E2E_TMP/lintian.log" || cat "$E2E_TMP/lintian.log")"
fi
echo "lintian: no error and no warning in $(basename "$changes")"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The project's version, which the program gives as its own; read from the
# source, so that the packages can be made before or beside a build.
version=$(sed -n 's/^project(Tezsaver VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $src/CMakeLists.txt"
deb_of() { find "$packages" -maxdepth 1 -name "$1_*.deb" ! -name '*-dbgsym_*'; }
for package in tezsaver libvekapi1 libvekapi-dev; do
  deb=$(deb_of $package)
  [ -f "$deb" ] || fail "no package $package: $(ls "$packages")"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Version)" = "$version" ] || fail "$package: Version $(field Version), the program says $version"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "$package: Architecture $(field Architecture)"
  [ "$(field Description | wc -l)" -gt 3 ] || fail "$package: Description $(field Description)"
  dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' >"$E2E_TMP/$package.list"
done
# What goes where: the program and the desktop's files; the libraries under
# the names they are loaded by; the links, headers and files for building.
while read -r package path; do
  grep -qxF "$path" "$E2E_TMP/$package.list" || fail "$package lacks $path: $(cat "$E2E_TMP/$package.list")"
done <<END
tezsaver usr/bin/tezsaver
tezsaver usr/lib/tezsaver/tezsaver
tezsaver usr/lib/tezsaver/tezsaver-qt.so
tezsaver usr/lib/tezsaver/libvekdes.so.1
tezsaver usr/lib/tezsaver/libwincompat.so.1
tezsaver etc/tezsaver/tezsaver.INI
tezsaver usr/libexec/xscreensaver/tezsaver
tezsaver $entry
tezsaver usr/share/applications/tezsaver.desktop
tezsaver usr/share/xscreensaver/config/tezsaver.xml
tezsaver usr/share/icons/hicolor/scalable/apps/tezsaver.svg
tezsaver usr/share/man/man6/tezsaver.6.gz
tezsaver usr/share/man/gl/man6/tezsaver.6.gz
libvekapi1 usr/lib/$multiarch/libvekapi.so.1
libvekapi-dev usr/lib/$multiarch/libvekapi.so
libvekapi-dev usr/include/vekapi/vekapi.h
libvekapi-dev usr/lib/$multiarch/pkgconfig/vekapi.pc
libvekapi-dev usr/lib/$multiarch/cmake/vekapi/vekapiConfig.cmake
libvekapi-dev usr/share/man/man3/vekapi.3.gz
libvekapi-dev usr/share/man/gl/man3/vekapi.3.gz
libvekapi-dev usr/share/doc/libvekapi-dev/examples/vekapi_caller.c
END
# The program loads the libraries of libvekapi1 at run time, which no tool
# sees: its package names it itself.
dpkg-deb -f "$(deb_of tezsaver)" Depends | grep -qF "libvekapi1 (= $version)" ||
  fail "tezsaver does not depend on its own libvekapi1: $(dpkg-deb -f "$(deb_of tezsaver)" Depends)"

# Unpacked by dpkg into a root of its own, the program runs from there.
root="$E2E_TMP/root"
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --force-depends --unpack "$(deb_of tezsaver)" "$(deb_of libvekapi1)" \
    "$(deb_of libvekapi-dev)" >"$E2E_TMP/dpkg.log" 2>&1 || fail "dpkg cannot unpack them: $(cat "$E2E_TMP/dpkg.log")"
else
  echo "not root: the packages are extracted with dpkg-deb, not unpacked by dpkg"
  for package in tezsaver libvekapi1 libvekapi-dev; do dpkg-deb -x "$(deb_of $package)" "$root"; done
fi

# Every library of the system that a program or library of a package links
# comes from a package that it depends on.
is_elf() { [ -f "$1" ] && [ ! -L "$1" ] && [ "$(od -An -tx1 -N4 "$1" | tr -d " ")" = 7f454c46 ]; }
for package in tezsaver libvekapi1; do
  depends=$(dpkg-deb -f "$(deb_of $package)" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
  while read -r path; do
    file="$root/$path"
    is_elf "$file" || continue
    for name in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      case $name in libvekapi.so* | libvekdes.so* | libwincompat.so*) continue ;; esac
      library=$(ldd "$file" | awk -v name="$name" '$1 == name { print $3 }')
      owner=$( (dpkg -S "$library" || dpkg -S "$(readlink -f "$library")") 2>/dev/null | head -n 1 | cut -d: -f1)
      [ -n "$owner" ] || fail "no package holds $name ($library)"
      grep -qx "$owner" <<<"$depends" || fail "$path needs $owner, not in the Depends of $package: $depends"
    done
  done <"$E2E_TMP/$package.list"
done

grep -qx 'Exec="/usr/libexec/xscreensaver/tezsaver" /S' "$root/$entry" ||
  fail "the saver's entry: $(cat "$root/$entry")"
# Where the screen savers lie, the launcher names the installed program.
grep -qx "program='/usr/lib/tezsaver/tezsaver'" "$root/usr/libexec/xscreensaver/tezsaver" ||
  fail "the launcher: $(cat "$root/usr/libexec/xscreensaver/tezsaver")"
"$root/usr/bin/tezsaver" /S 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_window tezsaver || fail "the packaged saver shows no window: $(cat "$E2E_TMP/err")"
xdotool key space
await $pid
[ $status = 0 ] || fail "the packaged saver ended with status $status"

# A C program against the -dev package alone: pkg-config finds it where the
# package put it.
export PKG_CONFIG_PATH="$root/usr/lib/$multiarch/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root"
# shellcheck disable=SC2046
cc -Wall -Wextra -Werror -o "$E2E_TMP/caller" "$src/examples/vekapi_caller.c" \
  $(pkg-config --cflags --libs vekapi) ||
  fail "the caller does not build against the -dev package"
printed=$(LD_LIBRARY_PATH="$root/usr/lib/$multiarch" "$E2E_TMP/caller")
[ "$printed" = "[abc  ] Z $version" ] || fail "the caller printed: $printed"

# The manual pages, as man reads them.
while read -r page heading; do
  MANWIDTH=80 man -l "$root/usr/share/man/$page" 2>"$E2E_TMP/man.err" >"$E2E_TMP/man.txt" ||
    fail "man -l $page: $(cat "$E2E_TMP/man.err")"
  grep -q "$heading" "$E2E_TMP/man.txt" || fail "$page has no $heading: $(head -n 20 "$E2E_TMP/man.txt")"
done <<END
man6/tezsaver.6.gz EXIT STATUS
gl/man6/tezsaver.6.gz ESTADO DE SAÍDA
man3/vekapi.3.gz VEKAllocStringByteLen
gl/man3/vekapi.3.gz VEKAllocStringByteLen
END

if [ "$(id -u)" != 0 ] || ! command -v mate-screensaver >/dev/null ||
  ! unshare -m --propagation private true 2>/dev/null; then
  echo "not root, no mate-screensaver or no private mount namespace: MATE's screen saver is not tried"
elif ! unshare -m --propagation private mount -t overlay overlay \
  -o "lowerdir=$root/usr:/usr" /usr 2>/dev/null; then
  echo "no overlay mount here: MATE's screen saver is not tried"
else
  unshare -m --propagation private bash "$0" "$BIN" --in-namespace
fi
echo "ok"
