# A headless sway of the test's own, for the Wayland tests; sourced after
# lib.sh and unprivileged_user_ready. Two outputs: HEADLESS-1 of 640 x 480,
# listed first, and HEADLESS-2 of 320 x 240 to its right.

shots="$E2E_TMP/shots"
mkdir -p "$shots"
[ "$(id -u)" != 0 ] || chown nobody: "$shots"

# Every output shows the desktop's colour where nothing covers it.
cat >"$E2E_TMP/sway.conf" <<'EOF'
output * bg #FF00FF solid_color
output HEADLESS-1 resolution 640x480 position 0 0 bg #FF00FF solid_color
output HEADLESS-2 resolution 320x240 position 640 0 bg #FF00FF solid_color
EOF
chmod 644 "$E2E_TMP/sway.conf"

# The process by that name that the background job PID runs (as_user is a
# function, so a job of it is a subshell around the program).
child_named() { wait_until 5 pgrep -P "$1" -x "$2" >/dev/null && pgrep -P "$1" -x "$2" | head -n 1; }

sway_pid=
stop_sway() {
  [ -z "$sway_pid" ] || { kill "$sway_pid" 2>/dev/null || true; wait_until 5 process_gone "$sway_pid" || true; }
  sway_pid=
}
trap 'stop_sway; stop_own_displays 2>/dev/null || true' EXIT
touch "$E2E_TMP/own_displays"

# start_sway: a fresh compositor; its socket's name goes into wayland.
start_sway() {
  rm -f "$user_runtime"/wayland-*
  as_unprivileged env WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$E2E_TMP/sway.conf" >>"$E2E_TMP/sway.log" 2>&1 &
  sway_pid=$(child_named $! sway) || fail "sway did not start: $(tail -5 "$E2E_TMP/sway.log")"
  wait_until 20 sh -c "ls '$user_runtime' | grep -qx 'wayland-[0-9]*'" ||
    fail "sway did not start: $(tail -5 "$E2E_TMP/sway.log")"
  wayland=$(ls "$user_runtime" | grep -x 'wayland-[0-9]*' | head -n 1)
  # Both outputs described and painted.
  wait_until 10 wl grim "$shots/start.png" || fail "no screenshot of sway"
}
# wl CMD...: as the user, a client of that compositor (no X display).
wl() { as_unprivileged env -u DISPLAY WAYLAND_DISPLAY="$wayland" "$@"; }

# sway_ipc ARGS...: swaymsg to that compositor.
sway_ipc() { as_unprivileged env SWAYSOCK="$(ls "$user_runtime"/sway-ipc.*.sock | head -n 1)" swaymsg "$@"; }
