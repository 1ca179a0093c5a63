#!/usr/bin/env bash
# Without libvekapi.so beside it the program names the library and the
# function on standard error, ends with status 2, and writes nothing; in the
# "/S" mode it says so in a box instead of showing the saver. Where our
# packages are installed, their copies are hidden from the program.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
if ! can_hide_system_libraries; then
  echo "our libraries are installed on this machine and cannot be hidden here (not root, or no"
  echo "mount namespace): the program finds them, so a missing one is not tried"
  echo "ok"
  exit 0
fi
copy="$E2E_TMP/copy"
install_copy "$copy"
rm -f "$copy"/libvekapi.so*

status=0
without_system_libraries env -u DISPLAY "$copy/tezsaver" /P 1234 2>"$E2E_TMP/err" || status=$?
[ $status = 2 ] || fail "status $status"
grep -q 'libvekapi\.so.*VEKGetIni' "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"

without_system_libraries "$copy/tezsaver" /S 2>"$E2E_TMP/err" &
pid=$!
box() { xdotool search --onlyvisible --name '^Tezsaver$' 2>/dev/null | head -n 1; }
has_box() { [ -n "$(box)" ]; }
wait_until 10 has_box || fail "no error box"
grep -q 'libvekapi\.so.*VEKGetIni' "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"
window=$(box)
for w in $(xdotool search --onlyvisible --classname tezsaver); do
  [ "$w" = "$window" ] && continue
  fail "a window besides the box is shown: $(xdotool getwindowgeometry "$w")"
done
xdotool windowfocus --sync "$window" key Return 2>/dev/null || xdotool key Return
await $pid; [ $status = 2 ] || fail "status after the box"
[ ! -e "$copy/tezsaver.INI" ] || fail "the profile was written"
echo "ok"
