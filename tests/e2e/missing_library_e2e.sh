#!/usr/bin/env bash
# Without libvekapi.so beside it the program names the library and the
# function on standard error, ends with status 2, and writes nothing; in the
# "/S" mode it says so in a box instead of showing the saver.
#
# The program finds its libraries beside itself first, then where the system
# keeps them: on a machine where the package is installed, the system's copy
# answers for the missing one, as it should. So the cases run where none can:
# in a private mount namespace whose system copies are hidden (an empty file
# over each), or, where none can be made, only if the machine has none, and
# the loader's record tells which file answered.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
library=$(soname_of "$BIN/libvekapi.so")

# The system's copies of the library: every one the loader's cache names and
# any in the folders it searches by default.
system_copies() {
  {
    ldconfig -p 2>/dev/null | awk -v name="$library" '$1 == name {print $NF}'
    ls -d /lib*/"$library" /usr/lib*/"$library" /lib*/*/"$library" /usr/lib*/*/"$library" \
      /usr/local/lib*/"$library" 2>/dev/null
  } | while read -r file; do [ -e "$file" ] && readlink -f "$file"; done | sort -u
}

if [ "${2:-}" != --hidden ] && [ -n "$(system_copies)" ]; then
  if [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; then
    echo "the system has $(system_copies | tr '\n' ' '): hidden from the cases"
    exec unshare -m --propagation private bash "$0" "$BIN" --hidden
  fi
  echo "the system has $(system_copies | tr '\n' ' ') and no private mount namespace can hide it:"
  echo "the cases cannot run here"
  exit 77  # skipped (ctest's SKIP_RETURN_CODE)
fi
if [ "${2:-}" = --hidden ]; then
  : >"$E2E_TMP/empty"
  for file in $(system_copies); do
    mount --bind "$E2E_TMP/empty" "$file"
  done
fi

copy="$E2E_TMP/copy"
install_copy "$copy"
rm -f "$copy"/libvekapi.so*

status=0
env -u DISPLAY LD_DEBUG=libs LD_DEBUG_OUTPUT="$E2E_TMP/loader" "$copy/tezsaver" /P 1234 \
  2>"$E2E_TMP/err" || status=$?
[ $status = 2 ] || fail "status $status"
grep -q 'libvekapi\.so.*VEKGetIni' "$E2E_TMP/err" || fail "stderr: $(cat "$E2E_TMP/err")"
# No file answered for the library, the system's least of all.
! grep -h "calling init: .*$library" "$E2E_TMP"/loader.* ||
  fail "a copy of $library was bound: $(grep -h "$library" "$E2E_TMP"/loader.*)"

"$copy/tezsaver" /S 2>"$E2E_TMP/err" &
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
