# "/S" in a Wayland session whose output that shows the effects shows
# nothing: the saver runs no ticks and draws nothing, waking at most once a
# second and spending no processor time to speak of; once the output shows
# again the effects go on; a key still ends it at once. On a headless sway
# of the test's own (sway_lib.sh), run by an unprivileged user. The output
# is powered off as swayidle's idiom does (swaymsg "output HEADLESS-1 dpms
# off"), where the compositor can: sway 1.7's headless outputs refuse it
# ("Failed to commit output"), and there the output takes a mode of one
# refresh in five seconds instead, so that no frame callback comes.
set -euo pipefail
BIN=$1
. "$(dirname "$0")/lib.sh"

for tool in sway grim wtype; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/dev.sh installs it)"
done
unprivileged_user_ready || fail "no unprivileged user to run the compositor"
copy="$E2E_TMP/copy"
install_copy "$copy"
chmod -R a+rX "$copy"

. "$(dirname "$0")/sway_lib.sh"

shot() { wl grim -o HEADLESS-1 "$shots/$1.png" || fail "grim: no screenshot"; echo "$shots/$1.png"; }
# The voluntary context switches of the process, and its processor time in
# clock ticks.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start_sway
wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
job=$!
wait_until 10 pgrep -x tezsaver >/dev/null || fail "the saver did not start"
saver=$(pgrep -x tezsaver | head -n 1)
# Drawing: two shots a while apart differ.
moving() {
  local a b
  a=$(shot a)
  sleep 0.3
  b=$(shot b)
  [ "$(compare -metric AE "$a" "$b" null: 2>&1 || true)" != 0 ]
}
# dark / lit: the output shows nothing, or shows again.
dpms_works=
sway_ipc "output HEADLESS-1 dpms off" >/dev/null || true
sleep 0.5
if sway_ipc -t get_outputs | tr -d ' \n' | grep -q '"name":"HEADLESS-1"[^}]*"dpms":false'; then
  dpms_works=1
fi
sway_ipc "output HEADLESS-1 dpms on" >/dev/null || true
dark() {
  if [ -n "$dpms_works" ]; then
    sway_ipc "output HEADLESS-1 dpms off" >/dev/null
  else
    sway_ipc "output HEADLESS-1 mode --custom 640x480@0.2Hz" >/dev/null
  fi
}
lit() {
  if [ -n "$dpms_works" ]; then
    sway_ipc "output HEADLESS-1 dpms on" >/dev/null
  else
    sway_ipc "output HEADLESS-1 mode 640x480@60Hz" >/dev/null
  fi
}
echo "the output goes dark by ${dpms_works:+dpms off}${dpms_works:-a mode of 0.2 Hz}"
wait_until 10 moving || fail "the effects do not move on the lit output"

for round in 1 2; do
  dark
  # The news reaches the saver (a frame not taken within a second tells
  # it); then three seconds dark.
  sleep 1.5
  before=$(wakeups "$saver")
  cpu_before=$(cpu_ticks "$saver")
  sleep 3
  woke=$(($(wakeups "$saver") - before))
  spent=$(($(cpu_ticks "$saver") - cpu_before))
  echo "round $round, dark: $woke wakeups and $spent clock ticks of processor time in 3 s"
  [ "$woke" -le 4 ] || fail "round $round: $woke wakeups in 3 s with the output dark"
  [ "$spent" -le 1 ] || fail "round $round: $spent clock ticks of processor time in 3 s dark"
  kill -0 "$saver" 2>/dev/null || fail "the saver ended while the output was dark"
  lit
  # (A mode's next refresh comes up to a refresh of the old one later.)
  wait_until 15 moving || fail "round $round: the effects do not go on once the output shows"
done

# A key while the output is dark ends the saver at once.
dark
sleep 1.5
# (The virtual keyboard appears first: its key a while after.)
wl wtype -s 800 -k space
await $job
[ "$status" = 0 ] || fail "a key while dark: status $status: $(cat "$E2E_TMP/saver.err")"
[ ! -s "$E2E_TMP/saver.err" ] || fail "the saver wrote $(cat "$E2E_TMP/saver.err")"
