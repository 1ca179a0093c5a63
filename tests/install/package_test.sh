#!/usr/bin/env bash
# The Debian packages, made as the README says (dpkg-buildpackage in a copy
# of the source tree) and judged from the .debs as Debian judges its own:
#   - lintian --pedantic -I finds nothing, but for the tags that an override
#     in debian/ names, each with the comment that justifies it;
#   - each package's fields and files: the program and its private
#     libraries, VEKAPI under its SONAME, what building against it needs,
#     each where it belongs, with dependencies that cover every system
#     library a file links;
#   - the manual pages render without a warning, in English and Galician;
#   - no Windows program or library (PE), no run path and no Windows name
#     exported in a library of the system's folders;
#   - the unpacked packages: the program runs, a C program builds against
#     the -dev package.
# Then, where this runs as root and may mount, the packages are installed
# for real in a private copy of the system (a mount namespace whose /usr,
# /etc and /var are overlays that vanish with it): pkg-config gives no
# system folder, man finds both languages' pages, MATE's screen saver picks
# the saver by its entry, "/C" run by root changes /etc/tezsaver, the
# autopkgtests of debian/tests pass (autopkgtest ... -- null), and a purge
# leaves no file behind.
#   run_with_display.sh package_test.sh SOURCE_OR_BIN
set -euo pipefail
BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
src=$(cd "$here/../.." && pwd)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
packages="$E2E_TMP/source"
debs=(tezsaver libvekapi1 libvekapi-dev)
deb_of() { find "$packages" -maxdepth 1 -name "$1_*.deb" ! -name '*-dbgsym_*'; }
config_title="Protector de Pantalla - Configuración"

# The installed packages, run in the private copy of the system (below).
if [ "${2:-}" = --installed ]; then
  # Every file name of the system, to compare with after the purge. The
  # caches that triggers rewrite keep their names; these may come or go.
  system_files() {
    (cd / && find usr etc -xdev ! -type d -printf '%p %y\n' 2>/dev/null) |
      grep -Ev '^(usr/share/applications/mimeinfo\.cache|usr/share/icons/hicolor/icon-theme\.cache|etc/ld\.so\.cache) ' |
      sort
  }
  system_files >"$E2E_TMP/before.list"
  deb_paths=()
  for package in "${debs[@]}"; do deb_paths+=("$(deb_of "$package")"); done
  dpkg -i "${deb_paths[@]}" >"$E2E_TMP/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$E2E_TMP/dpkg.log")"
  echo "installed: ${debs[*]}"

  # What a caller's build gets: the header's folder and the library, and
  # not a folder the compiler searches anyway.
  flags=$(pkg-config --cflags --libs vekapi)
  [ "$(echo $flags)" = "-I/usr/include/vekapi -lvekapi" ] || fail "pkg-config --cflags --libs vekapi: $flags"
  echo "pkg-config --cflags --libs vekapi: $flags"

  # man finds each page by its name, in English and in Galician (shown
  # from the file found: a formatted copy of an older page that man-db may
  # keep in its cache is no part of the packages).
  while read -r language section page heading; do
    found=$(LANGUAGE= LC_ALL=C.UTF-8 man -w -L "$language" "$section" "$page" 2>"$E2E_TMP/man.err") ||
      fail "man -w -L $language $section $page: $(cat "$E2E_TMP/man.err")"
    LC_ALL=C.UTF-8 man -P cat -l "$found" 2>>"$E2E_TMP/man.err" | grep -q "^$heading" ||
      fail "man -L $language $section $page shows $found: $(cat "$E2E_TMP/man.err")"
  done <<'END'
en 6 tezsaver EXIT STATUS
gl 6 tezsaver ESTADO DE SAÍDA
en 3 vekapi RETURN VALUE
gl 3 vekapi VALOR DEVOLTO
END
  echo "man finds tezsaver(6) and vekapi(3) in English and in Galician"

  # MATE's screen saver chooses the saver by its entry, starts it and ends
  # it.
  if command -v mate-screensaver >/dev/null; then
    settings="$XDG_CONFIG_HOME/glib-2.0/settings"
    mkdir -p "$settings"
    printf "[org/mate/screensaver]\nmode='single'\nthemes=['screensavers-tezsaver']\nlock-enabled=false\n" \
      >"$settings/keyfile"
    log="$E2E_TMP/mate.log"
    GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=MATE dbus-run-session -- bash -c '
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
  else
    echo "no mate-screensaver here: MATE's screen saver is not tried"
  fi

  # "/C" run by root edits the settings every user starts from, through the
  # profile beside the program: from an interval of 250, "Cancelar" saves
  # the dialog's clipped 100 and the values read, with the file's comments
  # kept and nothing new beside the program.
  profile=/etc/tezsaver/tezsaver.INI
  sed -i 's/^Velocidad=10$/Velocidad=250/' "$profile"
  program_folder=$(ls -A /usr/lib/tezsaver)
  /usr/bin/tezsaver /C 2>"$E2E_TMP/err" &
  pid=$!
  dialog=$(window_titled "$config_title") || fail "root's \"/C\" showed no dialog: $(cat "$E2E_TMP/err")"
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers Tab
  xdotool key --clearmodifiers space
  finish_with_box $pid
  [ $status = 0 ] && [ $box_shown = 0 ] || fail "root's \"/C\" ended with status $status: $(cat "$E2E_TMP/err")"
  tr -d '\r' <"$profile" | grep -aqx 'Velocidad=100' || fail "after root's \"/C\", $profile holds: $(cat -A "$profile")"
  grep -aqx "N$(printf '\xfa')mero de Movimientos=40" "$profile" || fail "$profile lacks the moves: $(cat -A "$profile")"
  grep -q '^; The settings of the TEZ screen saver' "$profile" || fail "$profile lost its comments: $(cat -A "$profile")"
  [ "$(stat -c '%U %a' "$profile")" = "root 644" ] || fail "$profile is now $(stat -c '%U %a' "$profile")"
  [ "$(readlink /usr/lib/tezsaver/tezsaver.INI)" = "$profile" ] || fail "the link beside the program went"
  [ "$(ls -A /usr/lib/tezsaver)" = "$program_folder" ] || fail "\"/C\" wrote beside the program: $(ls -A /usr/lib/tezsaver)"
  [ ! -e "$XDG_CONFIG_HOME/tezsaver" ] || fail "root's \"/C\" saved a profile of root's own"
  echo "\"/C\" run by root changed $profile"

  # The package's own tests, on this copy of the system: they need the
  # source's debian/ alone.
  if command -v autopkgtest >/dev/null; then
    mkdir "$E2E_TMP/tests-source"
    cp -r "$src/debian" "$E2E_TMP/tests-source/"
    if autopkgtest "${deb_paths[@]}" "$E2E_TMP/tests-source" -o "$E2E_TMP/autopkgtest" -- null \
        >"$E2E_TMP/autopkgtest.log" 2>&1; then
      echo "autopkgtest:" $(cat "$E2E_TMP/autopkgtest/summary")
    else
      fail "autopkgtest: $(tail -n 30 "$E2E_TMP/autopkgtest.log")"
    fi
  else
    echo "no autopkgtest here: debian/tests are skipped"
  fi

  dpkg --purge "${debs[@]}" >"$E2E_TMP/purge.log" 2>&1 || fail "dpkg --purge: $(cat "$E2E_TMP/purge.log")"
  ! grep -i "warning" "$E2E_TMP/purge.log" || fail "the purge warned: $(cat "$E2E_TMP/purge.log")"
  system_files >"$E2E_TMP/after.list"
  if ! cmp -s "$E2E_TMP/before.list" "$E2E_TMP/after.list"; then
    fail "the purge left the system changed: $(diff "$E2E_TMP/before.list" "$E2E_TMP/after.list")"
  fi
  [ ! -e /etc/tezsaver ] || fail "the purge left /etc/tezsaver: $(ls -A /etc/tezsaver)"
  echo "purged: no file of the packages left, none of the system's changed"
  exit 0
fi

# The source tree without the builds in it: dpkg-buildpackage writes the
# packages beside the tree it builds, so the copy keeps them in $E2E_TMP.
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

# Every tag lintian finds, of any level, fails, but those an override in
# debian/ names; each override says why, in the comment above it.
if ! lintian --pedantic -I -E --fail-on error,warning,info,pedantic,experimental \
    "$changes" >"$E2E_TMP/lintian.log" 2>&1; then
  fail "lintian: $(grep -E '^[EWIPX]:' "$E2E_TMP/lintian.log" || cat "$E2E_TMP/lintian.log")"
fi
for overrides in "$src"/debian/*lintian-overrides; do
  [ -e "$overrides" ] || continue
  awk -v file="$(basename "$overrides")" '
    /^#/ { comment = 1; next }
    /^[[:space:]]*$/ { comment = 0; next }
    !comment { print file ": an override without a comment above it: " $0; bad = 1 }
    END { exit bad }' "$overrides" || fail "$(basename "$overrides") has an override without its reason"
done
echo "lintian --pedantic -I: no tag in $(basename "$changes") but the overrides of debian/"

# The project's version, which the program gives as its own; read from the
# source, so that the packages can be made before or beside a build.
version=$(sed -n 's/^project(Tezsaver VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in $src/CMakeLists.txt"
for package in "${debs[@]}"; do
  deb=$(deb_of $package)
  [ -f "$deb" ] || fail "no package $package: $(ls "$packages")"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Version)" = "$version" ] || fail "$package: Version $(field Version), the program says $version"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "$package: Architecture $(field Architecture)"
  [ "$(field Description | wc -l)" -gt 3 ] || fail "$package: Description $(field Description)"
  dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' >"$E2E_TMP/$package.list"
done
# What goes where: the program, its own libraries and the desktop's files;
# VEKAPI under the name it is loaded by; the link, header and files for
# building against it.
while read -r package path; do
  grep -qxF "$path" "$E2E_TMP/$package.list" || fail "$package lacks $path: $(cat "$E2E_TMP/$package.list")"
done <<END
tezsaver usr/bin/tezsaver
tezsaver usr/lib/tezsaver/tezsaver
tezsaver usr/lib/tezsaver/tezsaver-qt.so
tezsaver usr/lib/tezsaver/libvekdes.so.1
tezsaver usr/lib/tezsaver/libwincompat.so.1
tezsaver usr/lib/tezsaver/libvekapi.so.1
tezsaver usr/lib/tezsaver/tezsaver.INI
tezsaver etc/tezsaver/tezsaver.INI
tezsaver usr/libexec/xscreensaver/tezsaver
tezsaver usr/share/applications/screensavers/tezsaver.desktop
tezsaver usr/share/applications/tezsaver.desktop
tezsaver usr/share/xscreensaver/config/tezsaver.xml
tezsaver usr/share/icons/hicolor/scalable/apps/tezsaver.svg
tezsaver usr/share/man/man6/tezsaver.6.gz
tezsaver usr/share/man/gl/man6/tezsaver.6.gz
tezsaver usr/share/doc/tezsaver/README.Debian
libvekapi1 usr/lib/$multiarch/libvekapi.so.1
libvekapi-dev usr/lib/$multiarch/libvekapi.so
libvekapi-dev usr/include/vekapi/vekapi.h
libvekapi-dev usr/lib/$multiarch/pkgconfig/vekapi.pc
libvekapi-dev usr/lib/$multiarch/cmake/vekapi/vekapiConfig.cmake
libvekapi-dev usr/share/man/man3/vekapi.3.gz
libvekapi-dev usr/share/man/gl/man3/vekapi.3.gz
libvekapi-dev usr/share/doc/libvekapi-dev/examples/vekapi_caller.c
libvekapi-dev usr/share/doc/libvekapi-dev/examples/bind_exports.c
libvekapi-dev usr/share/doc/libvekapi-dev/examples/cmake/CMakeLists.txt
END
# One SONAME a package: libvekapi1 holds libvekapi alone.
[ "$(grep -c '\.so' "$E2E_TMP/libvekapi1.list")" = 2 ] ||
  fail "libvekapi1 holds more than libvekapi: $(grep '\.so' "$E2E_TMP/libvekapi1.list")"
# The program loads the library of libvekapi1 at run time, which no tool
# sees: its package names it itself.
dpkg-deb -f "$(deb_of tezsaver)" Depends | grep -qF "libvekapi1 (= $version)" ||
  fail "tezsaver does not depend on its own libvekapi1: $(dpkg-deb -f "$(deb_of tezsaver)" Depends)"
# The settings are a conffile, which a purge removes.
dpkg-deb --ctrl-tarfile "$(deb_of tezsaver)" | tar -xO ./conffiles | grep -qx /etc/tezsaver/tezsaver.INI ||
  fail "/etc/tezsaver/tezsaver.INI is no conffile"

# Unpacked by dpkg into a root of its own, the program runs from there.
root="$E2E_TMP/root"
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  deb_paths=()
  for package in "${debs[@]}"; do deb_paths+=("$(deb_of "$package")"); done
  dpkg --root="$root" --force-depends --unpack "${deb_paths[@]}" >"$E2E_TMP/dpkg.log" 2>&1 ||
    fail "dpkg cannot unpack them: $(cat "$E2E_TMP/dpkg.log")"
else
  echo "not root: the packages are extracted with dpkg-deb, not unpacked by dpkg"
  for package in "${debs[@]}"; do dpkg-deb -x "$(deb_of $package)" "$root"; done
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

# No Windows file in any package; in the system's library folders, no run
# path and no Windows name: every name a library there exports is VEKAPI's.
for package in "${debs[@]}"; do
  while read -r path; do
    file="$root/$path"
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    [ "$(od -An -c -N2 "$file" | tr -d ' ')" != MZ ] || fail "$package holds a Windows file: $path"
    is_elf "$file" || continue
    case $path in
      usr/lib/tezsaver/*) continue ;;  # the program's own folder
      usr/lib/* | lib/*) ;;
      *) continue ;;
    esac
    ! readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)' || fail "$path has a run path"
    exported=$(nm -D --defined-only "$file" | awk '{ print $NF }' | sed 's/@.*//')
    others=$(grep -v -e '^VEK' <<<"$exported" || true)
    [ -z "$others" ] || fail "$path exports names that are not VEKAPI's: $others"
  done <"$E2E_TMP/$package.list"
done
echo "no Windows file; the system's libraries have no run path and export only VEKAPI's names"

# The manual pages render without a warning, in both languages.
pages=$(cd "$root" && find usr/share/man -name '*.gz' | sort)
for page in $pages; do
  english=${page/\/gl\//\/}
  galician=${english/usr\/share\/man\//usr/share/man/gl/}
  [ -f "$root/$english" ] && [ -f "$root/$galician" ] || fail "$page is not in both languages"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/$page" >"$E2E_TMP/man.txt" 2>"$E2E_TMP/man.err" ||
    fail "man -l $page: $(cat "$E2E_TMP/man.err")"
  [ ! -s "$E2E_TMP/man.err" ] || fail "man --warnings -l $page: $(cat "$E2E_TMP/man.err")"
  [ "$(wc -l <"$E2E_TMP/man.txt")" -gt 20 ] || fail "$page renders as: $(cat "$E2E_TMP/man.txt")"
done
echo "the manual pages render without a warning:" $pages

grep -qx 'Exec="/usr/libexec/xscreensaver/tezsaver" /S' "$root/usr/share/applications/screensavers/tezsaver.desktop" ||
  fail "the saver's entry: $(cat "$root/usr/share/applications/screensavers/tezsaver.desktop")"
# Where the screen savers lie, the launcher names the installed program.
grep -qx "program='/usr/lib/tezsaver/tezsaver'" "$root/usr/libexec/xscreensaver/tezsaver" ||
  fail "the launcher: $(cat "$root/usr/libexec/xscreensaver/tezsaver")"
"$root/usr/bin/tezsaver" /S 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_window tezsaver || fail "the packaged saver shows no window: $(cat "$E2E_TMP/err")"
xdotool key space
await $pid
[ $status = 0 ] || fail "the packaged saver ended with status $status"

# A C program against the -dev package alone: pkg-config, with the unpacked
# tree as the system's root, finds it where the package put it. vekapi.pc
# names /usr, and the folders below it as the system has them.
pc="$root/usr/lib/$multiarch/pkgconfig/vekapi.pc"
grep -qx 'prefix=/usr' "$pc" && grep -qx "libdir=\${prefix}/lib/$multiarch" "$pc" &&
  grep -qx 'includedir=${prefix}/include' "$pc" || fail "vekapi.pc: $(cat "$pc")"
export PKG_CONFIG_PATH="$root/usr/lib/$multiarch/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root"
flags=$(pkg-config --cflags --libs vekapi)
# shellcheck disable=SC2086
cc -Wall -Wextra -Werror -o "$E2E_TMP/caller" "$root/usr/share/doc/libvekapi-dev/examples/vekapi_caller.c" \
  $flags || fail "the example does not build against the -dev package with $flags"
printed=$(LD_LIBRARY_PATH="$root/usr/lib/$multiarch" "$E2E_TMP/caller")
[ "$printed" = "[abc  ] Z $version" ] || fail "the example printed: $printed"
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR

# A private copy of the system, written in memory: overlays of /usr, /etc
# and /var over the system's own, in a mount namespace that ends with the
# install's test. The probe tries one.
overlay="$E2E_TMP/overlay"
mkdir "$overlay"
# shellcheck disable=SC2016
overlay_probe='mount -t tmpfs tmpfs "$1" && mkdir "$1/u" "$1/w" &&
  mount -t overlay overlay -o "lowerdir=/usr,upperdir=$1/u,workdir=$1/w" /usr'
if [ "$(id -u)" != 0 ]; then
  echo "not root: the packages are not installed here, and autopkgtest is skipped"
elif ! unshare -m --propagation private sh -c "$overlay_probe" sh "$overlay" 2>/dev/null; then
  echo "no private mount namespace or overlay here: the packages are not installed, and autopkgtest is skipped"
else
  unshare -m --propagation private bash -c '
    set -e
    mount -t tmpfs tmpfs "$1"
    for folder in usr etc var; do
      mkdir -p "$1/upper/$folder" "$1/work/$folder"
      mount -t overlay overlay -o "lowerdir=/$folder,upperdir=$1/upper/$folder,workdir=$1/work/$folder" "/$folder"
    done
    exec bash "$2" "$3" --installed' bash "$overlay" "$0" "$BIN"
fi
echo "ok"
