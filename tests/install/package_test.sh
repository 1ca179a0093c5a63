#!/usr/bin/env bash
# The Debian package, made as the README says (cpack -G DEB in the build
# folder) and read with dpkg-deb: its name, version, architecture and
# description, dependencies that cover every system library the program and
# the libraries link (what dpkg-shlibdeps found), and a file list that is
# exactly the install's layout under /usr. dpkg unpacks it into a scratch
# root, from which the program runs. Then, in a private mount namespace whose
# /usr shows the package's files over this machine's (as on a machine where
# it is installed, with nothing installed here), MATE's screen saver finds
# the saver by its entry, starts it and ends it.
#   TEZ_BUILD_DIR=build run_with_display.sh package_test.sh build/bin
set -euo pipefail
BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
build=$(cd "${TEZ_BUILD_DIR:?the build folder}" && pwd)
entry=usr/share/applications/screensavers/tezsaver.desktop

# The MATE case, run in the namespace (below) with the package unpacked in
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
    running() { pgrep -f "^/usr/libexec/xscreensaver/tezsaver /S" >/dev/null; }
    wait_until 5 eval "! running" || fail "the saver still runs after MATE'"'"'s end"
    kill "$daemon"
    wait "$daemon" || true
  ' bash "$here" "$log" || fail "under MATE's screen saver"
  echo "MATE's screen saver chose the saver by its entry, started it and ended it"
  exit 0
fi

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$E2E_TMP/package" >"$E2E_TMP/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
deb=$(find "$E2E_TMP/package" -maxdepth 1 -name 'tezsaver_*.deb')
[ -f "$deb" ] || fail "no package: $(ls "$E2E_TMP/package")"

field() { dpkg-deb -f "$deb" "$1"; }
version=$("$BIN/tezsaver" --version)
[ "$(field Package)" = tezsaver ] || fail "Package: $(field Package)"
[ "tezsaver $(field Version)" = "$version" ] || fail "Version $(field Version), the program says $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "Description: $(field Description)"
# Every library of the system that a file of ours links comes from a package
# the .deb depends on.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for file in "$BIN/tezsaver" "$BIN/tezsaver-qt.so" "$BIN"/libvekapi.so.*.* "$BIN"/libvekdes.so.*.* \
  "$BIN/libwincompat.so"; do
  for name in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case $name in libvekapi.so* | libvekdes.so* | libwincompat.so*) continue ;; esac
    library=$(ldd "$file" | awk -v name="$name" '$1 == name { print $3 }')
    owner=$( (dpkg -S "$library" || dpkg -S "$(readlink -f "$library")") 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || fail "no package holds $name ($library)"
    grep -qx "$owner" <<<"$depends" || fail "$(basename "$file") needs $owner, not in Depends: $depends"
  done
done

# The file list is the install's, under /usr.
DESTDIR="$E2E_TMP/staged" cmake --install "$build" --prefix /usr >"$E2E_TMP/install.log" 2>&1 ||
  fail "the install failed: $(cat "$E2E_TMP/install.log")"
(cd "$E2E_TMP/staged" && find . ! -type d | sort) >"$E2E_TMP/installed.list"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$E2E_TMP/package.list"
diff "$E2E_TMP/installed.list" "$E2E_TMP/package.list" >"$E2E_TMP/lists.diff" ||
  fail "the package is not the install: $(cat "$E2E_TMP/lists.diff")"
for path in ./usr/bin/tezsaver ./usr/libexec/xscreensaver/tezsaver ./$entry \
  ./usr/share/applications/tezsaver.desktop ./usr/share/xscreensaver/config/tezsaver.xml \
  ./usr/share/icons/hicolor/scalable/apps/tezsaver.svg ./usr/include/vekapi/vekapi.h; do
  grep -qxF "$path" "$E2E_TMP/package.list" || fail "the package lacks $path"
done

# Unpacked by dpkg into a root of its own, the program runs from there.
root="$E2E_TMP/root"
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg --root="$root" --force-depends --unpack "$deb" >"$E2E_TMP/dpkg.log" 2>&1 ||
    fail "dpkg cannot unpack it: $(cat "$E2E_TMP/dpkg.log")"
else
  echo "not root: the package is extracted with dpkg-deb, not unpacked by dpkg"
  dpkg-deb -x "$deb" "$root"
fi
grep -qx 'Exec="/usr/libexec/xscreensaver/tezsaver" /S' "$root/$entry" ||
  fail "the saver's entry: $(cat "$root/$entry")"
"$root/usr/bin/tezsaver" /S 2>"$E2E_TMP/err" &
pid=$!
wait_until 10 has_window tezsaver || fail "the packaged saver shows no window: $(cat "$E2E_TMP/err")"
xdotool key space
await $pid
[ $status = 0 ] || fail "the packaged saver ended with status $status"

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
