# "/S" and "/C" in a Wayland session: a headless sway of the test's own with
# two outputs (640 x 480, then 320 x 240 to its right), run by an
# unprivileged user. The saver as a Wayland client covers both, the effects
# on the first; a key, a movement or a click ends it; the compositor going
# away ends it with status 0. Qt's own Wayland platform, chosen by
# XDG_SESSION_TYPE, shows "/C" and runs "/S" without crashing, with and
# without an X display beside it. On a headless weston, which has no layer
# shell, the saver is a full-screen window.
set -euo pipefail
BIN=$1
. "$(dirname "$0")/lib.sh"

for tool in sway grim wtype swayidle; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/dev.sh installs it)"
done
unprivileged_user_ready || fail "no unprivileged user to run the compositor"
copy="$E2E_TMP/copy"
install_copy "$copy"
cp "$BIN/wl_pointer" "$copy/"
chmod -R a+rX "$copy"

. "$(dirname "$0")/sway_lib.sh"

# shot NAME: the whole layout; ends the test when grim cannot take it.
shot() { wl grim "$shots/$1.png" || fail "grim: no screenshot"; echo "$shots/$1.png"; }

# The saver is up and covers both outputs (no background shows).
covered() {
  local png
  png=$(shot covered)
  [ "$(desktop_pixels "$png" 640x480+0+0)" = 0 ] && [ "$(desktop_pixels "$png" 320x240+640+0)" = 0 ]
}

uncovered() { [ "$(desktop_pixels "$(shot gone)" 640x480+0+0)" -gt 0 ]; }

start_sway

# The effects on the first output, black on the second; any input ends it.
for input in key move click; do
  wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
  pid=$!
  wait_until 10 covered || fail "$input: the saver does not cover both outputs"
  # Some of the effect's drawing on the first output: more than the black
  # of a window and the credit line (a marquee that has just come in shows
  # less: the picture comes in a pixel a tick).
  drawn() { png=$(shot "running_$input"); [ "$(pixels_not black "$png" 640x480+0+0)" -gt 500 ]; }
  wait_until 10 drawn || fail "$input: no effect drawn: $png"
  [ "$(pixels_not black "$png" 320x240+640+0)" = 0 ] || fail "$input: the second output is not black"
  # A pointer that appears and rests is no movement.
  if [ "$input" = move ]; then
    wl "$copy/wl_pointer" move 0 0
    sleep 0.5
    kill -0 $pid 2>/dev/null || fail "a pointer that did not move ended the saver"
  fi
  case $input in
    key) wl wtype -s 800 -k space ;;
    move) wl "$copy/wl_pointer" move 3 2 ;;
    click) wl "$copy/wl_pointer" click ;;
  esac
  await $pid
  [ "$status" = 0 ] || fail "$input: status $status: $(cat "$E2E_TMP/saver.err")"
  [ ! -s "$E2E_TMP/saver.err" ] || fail "$input: the saver wrote $(cat "$E2E_TMP/saver.err")"
  wait_until 5 uncovered || fail "$input: the saver's surfaces stay after its end"
done

# Started under a pointer that rests there: its surfaces are entered where
# the pointer is, which is no movement; the first real one ends it.
wl "$copy/wl_pointer" move 0 0 3000 &
rest=$!
sleep 0.5
wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
pid=$!
wait_until 10 covered || fail "under a resting pointer: the saver does not cover the outputs"
wait $rest || fail "the resting pointer failed"
kill -0 $pid 2>/dev/null || fail "a pointer resting where the saver appeared ended it"
wl "$copy/wl_pointer" move 1 0
await $pid
[ "$status" = 0 ] || fail "under a resting pointer: status $status: $(cat "$E2E_TMP/saver.err")"

# Started by swayidle as the README says: covers the outputs once the seat
# has been idle, and a key ends it. swayidle is told to end first (it does
# once its command has), so that it does not start the saver again.
as_unprivileged env -u DISPLAY WAYLAND_DISPLAY="$wayland" PATH="$copy:$PATH" \
  swayidle -w timeout 1 'tezsaver /S' >"$E2E_TMP/swayidle.log" 2>&1 &
idle=$(child_named $! swayidle) || fail "swayidle did not start"
wait_until 10 covered || fail "swayidle did not start the saver: $(cat "$E2E_TMP/swayidle.log")"
kill "$idle"
wl wtype -s 800 -k space
wait_until 5 uncovered || fail "a key did not end the saver that swayidle started"
wait_until 5 process_gone "$idle" || fail "swayidle did not end"
uncovered || fail "swayidle started the saver again"

# A daemon's X window in a session without X: one line, status 2.
set +e
wl env XSCREENSAVER_WINDOW=0x200001 "$copy/tezsaver" /S 2>"$E2E_TMP/hosted.err"
status=$?
set -e
[ "$status" = 2 ] || fail "XSCREENSAVER_WINDOW on Wayland: status $status"
[ "$(wc -l <"$E2E_TMP/hosted.err")" = 1 ] && grep -q '^tezsaver: XSCREENSAVER_WINDOW' "$E2E_TMP/hosted.err" ||
  fail "XSCREENSAVER_WINDOW on Wayland: $(cat "$E2E_TMP/hosted.err")"

# A WAYLAND_DISPLAY where no compositor answers, and no X display: status 2,
# each line saying what was tried.
set +e
as_unprivileged env -u DISPLAY WAYLAND_DISPLAY=wayland-none XDG_SESSION_TYPE=wayland \
  "$copy/tezsaver" /S 2>"$E2E_TMP/none.err"
status=$?
set -e
[ "$status" = 2 ] || fail "no compositor, no X: status $status: $(cat "$E2E_TMP/none.err")"
grep -q 'Wayland' "$E2E_TMP/none.err" && ! grep -qv '^tezsaver: ' "$E2E_TMP/none.err" ||
  fail "no compositor, no X: $(cat "$E2E_TMP/none.err")"

# With XWayland beside the compositor (here the test's X server), a
# daemon's X window is drawn into through X, Wayland session or not.
"$BIN/x_probe" window 320x240+0+0 >"$E2E_TMP/host" 2>>"$E2E_TMP/probe.err" &
host_probe=$!
wait_until 5 test -s "$E2E_TMP/host" || fail "no X window for the hosted saver"
as_unprivileged env WAYLAND_DISPLAY="$wayland" DISPLAY="$DISPLAY" XDG_SESSION_TYPE=wayland \
  XSCREENSAVER_WINDOW="$(cat "$E2E_TMP/host")" "$copy/tezsaver" /S 2>"$E2E_TMP/hosted.err" &
pid=$!
sleep 2
kill -0 $pid 2>/dev/null || { await $pid; fail "hosted with XWayland: status $status: $(cat "$E2E_TMP/hosted.err")"; }
kill -TERM "$(child_named $pid tezsaver)"
await $pid
kill $host_probe 2>/dev/null || true
wait $host_probe 2>/dev/null || true
# Ended by the signal itself, as a shell reports it.
[ "$status" = 143 ] || fail "hosted with XWayland: status $status: $(cat "$E2E_TMP/hosted.err")"
# (The user's shell, not the saver, notes the end by the signal.)
! grep -qv '^Terminated$' "$E2E_TMP/hosted.err" || fail "hosted with XWayland: it wrote $(cat "$E2E_TMP/hosted.err")"

# Qt's Wayland platform, as Qt picks it in a Wayland session: through the
# socket a Wayland client finds without WAYLAND_DISPLAY, so that "/S" takes
# its Qt path, with no X display and with one.
ln -sf "$wayland" "$user_runtime/wayland-0"
# In a sanitizer build: Qt's Wayland platform and the plugins it loads and
# unloads leave memory at their end (its outputs' protocol objects, among
# others), which is Qt's to mend; these cases look for crashes, so leaks are
# not counted in them. The Wayland backend's own cases count them.
qt_leaks=ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
for with_x in no yes; do
  x=(-u DISPLAY)
  [ $with_x = no ] || x=(DISPLAY="$DISPLAY")
  as_unprivileged env -u WAYLAND_DISPLAY "${x[@]}" XDG_SESSION_TYPE=wayland "$qt_leaks" \
    "$copy/tezsaver" /S 2>"$E2E_TMP/qt.err" &
  pid=$!
  sleep 3
  kill -0 $pid 2>/dev/null || { await $pid; fail "Qt /S, X $with_x: ended with $status: $(cat "$E2E_TMP/qt.err")"; }
  kill -TERM "$(child_named $pid tezsaver)"
  await $pid
  [ "$status" = 143 ] || fail "Qt /S, X $with_x: status $status after SIGTERM: $(cat "$E2E_TMP/qt.err")"
  ! grep -qv '^Terminated$' "$E2E_TMP/qt.err" || fail "Qt /S, X $with_x: it wrote $(cat "$E2E_TMP/qt.err")"
done

# "/C" in the Wayland session: the dialog is shown, Enter accepts it and
# the settings are saved (in the user's own profile: the copy is not the
# user's to write).
config_title="Protector de Pantalla - Configuración"
window_named() { sway_ipc -t get_tree | grep -q "\"name\": \"$1\""; }
wl env XDG_SESSION_TYPE=wayland "$qt_leaks" "$copy/tezsaver" /C 2>"$E2E_TMP/config.err" &
pid=$!
wait_until 10 window_named "$config_title" ||
  fail "/C shows no dialog on Wayland: $(cat "$E2E_TMP/config.err")"
shot config >/dev/null
wl wtype -s 800 -k Return
await $pid
[ "$status" = 0 ] || fail "/C on Wayland: status $status: $(cat "$E2E_TMP/config.err")"
[ -f "$user_config/tezsaver/tezsaver.INI" ] || fail "/C on Wayland: Enter saved no settings"

# An output plugged in while the saver runs is covered at once, black.
all_black() {
  [ "$(convert "$1" -fill white +opaque black -fill black -opaque black -format '%[fx:mean*w*h]' info:)" = 0 ]
}
third_black() { wl grim -o HEADLESS-3 "$shots/third.png" 2>/dev/null && all_black "$shots/third.png"; }
wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
pid=$!
wait_until 10 covered || fail "the saver does not cover the outputs"
sway_ipc create_output >/dev/null
wait_until 10 third_black || fail "an output plugged in is not covered"
kill -0 $pid 2>/dev/null || fail "an output plugged in ended the saver"
wl wtype -s 800 -k space
await $pid
[ "$status" = 0 ] || fail "after a new output: status $status: $(cat "$E2E_TMP/saver.err")"

# At a scale of 2 the saver draws in the outputs' device pixels, the
# effects on the first, and takes input as at 1.
sway_ipc output HEADLESS-1 scale 2 >/dev/null
sway_ipc output HEADLESS-2 scale 2 >/dev/null
# out_shot NAME: that output alone, in its device pixels.
out_shot() { wl grim -o "$1" "$shots/$1.png" && echo "$shots/$1.png"; }
scaled_covered() {
  local first second
  first=$(out_shot HEADLESS-1) && second=$(out_shot HEADLESS-2) &&
    [ "$(identify -format %wx%h "$first")" = 640x480 ] &&
    [ "$(desktop_pixels "$first")" = 0 ] && [ "$(pixels_not black "$first" 640x480+0+0)" -gt 500 ] &&
    [ "$(desktop_pixels "$second")" = 0 ] && [ "$(pixels_not black "$second" 320x240+0+0)" = 0 ]
}
wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
pid=$!
wait_until 10 scaled_covered || fail "at scale 2 the saver does not cover the outputs as at 1"
wl wtype -s 800 -k space
await $pid
[ "$status" = 0 ] || fail "at scale 2: status $status: $(cat "$E2E_TMP/saver.err")"
[ ! -s "$E2E_TMP/saver.err" ] || fail "at scale 2 the saver wrote $(cat "$E2E_TMP/saver.err")"
sway_ipc output HEADLESS-1 scale 1 >/dev/null
sway_ipc output HEADLESS-2 scale 1 >/dev/null

# The compositor going away ends the saver with status 0.
wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
pid=$!
wait_until 10 covered || fail "the saver does not cover the outputs"
kill -9 "$sway_pid"
wait_until 5 process_gone "$sway_pid" || fail "sway did not end"
sway_pid=
await $pid
[ "$status" = 0 ] || fail "compositor gone: status $status: $(cat "$E2E_TMP/saver.err")"

# A compositor without the layer shell (weston): a full-screen window
# instead, which runs until it is told to end, then until its compositor
# goes. weston lets no client take screenshots or make input devices, so
# these cases check the ends.
command -v weston >/dev/null || fail "weston is not installed (scripts/dev.sh installs it)"
as_unprivileged env -u DISPLAY weston --backend=headless-backend.so --socket=wayland-weston \
  --width=640 --height=480 --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
weston_pid=$(child_named $! weston) || fail "weston did not start"
trap 'kill "$weston_pid" 2>/dev/null || true; stop_sway; stop_own_displays 2>/dev/null || true' EXIT
wait_until 10 test -S "$user_runtime/wayland-weston" || fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
wayland=wayland-weston
for end in signal compositor; do
  wl "$copy/tezsaver" /S 2>"$E2E_TMP/saver.err" &
  pid=$!
  sleep 2
  kill -0 $pid 2>/dev/null || { await $pid; fail "on weston: ended by itself, status $status: $(cat "$E2E_TMP/saver.err")"; }
  if [ $end = signal ]; then
    kill -TERM "$(child_named $pid tezsaver)"
  else
    kill -9 "$weston_pid"
    wait_until 5 process_gone "$weston_pid" || fail "weston did not end"
  fi
  await $pid
  expected=0
  [ $end = compositor ] || expected=143  # ended by the signal itself
  [ "$status" = $expected ] || fail "on weston, $end: status $status: $(cat "$E2E_TMP/saver.err")"
  ! grep -qv '^Terminated$' "$E2E_TMP/saver.err" || fail "on weston, $end: the saver wrote $(cat "$E2E_TMP/saver.err")"
done

# E2E_KEEP_SHOTS=DIR keeps the screenshots, to look at.
[ -z "${E2E_KEEP_SHOTS:-}" ] || cp -r "$shots/." "$E2E_KEEP_SHOTS/"
echo "wayland: ok"
