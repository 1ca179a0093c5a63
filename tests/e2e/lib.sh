# Helpers for the end-to-end scripts; sourced, with BIN set to the bin folder.
# Failures end the script with a message (fail); waits poll quickly and give
# up after a bound, so a test is never left hanging.

# However the script ends, the helpers it started end with it: the EXIT trap
# runs what the script asked for (at_exit COMMAND...), then ends the shell's
# background jobs still running (run_with_display.sh ends the rest).
exit_actions=()
at_exit() { exit_actions+=("$(printf '%q ' "$@")"); }
end_of_script() {
  local action pids
  for action in ${exit_actions[@]+"${exit_actions[@]}"}; do
    eval "$action" || true
  done
  pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
}
trap end_of_script EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_until SECONDS COMMAND...: polls every 50 ms until the command succeeds.
wait_until() {
  local seconds=$1
  shift
  # Nanoseconds: bash's SECONDS counts whole seconds, so a bound of one would
  # give anything from no time at all to a second.
  local deadline=$(($(date +%s%N) + seconds * 1000000000))
  until "$@"; do
    [ "$(date +%s%N)" -lt $deadline ] || return 1
    sleep 0.05
  done
}

# The visible window of a running program, by its class name.
window_of() {
  xdotool search --onlyvisible --classname "$1" 2>/dev/null | head -n 1
}
has_window() { [ -n "$(window_of "$1")" ]; }

# The visible window with exactly this title; prints its id.
titled() {
  local id
  for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
# window_titled TITLE: waits (bounded) for that window and prints its id.
window_titled() { wait_until 10 titled "$1" >/dev/null && titled "$1"; }

# True while some client holds the keyboard and the pointer (the saver, once
# its grab is in place).
input_grabbed() { [ "$("$BIN/x_probe" grabbed)" = grabbed ]; }

process_gone() { ! kill -0 "$1" 2>/dev/null; }

# await PID: waits (bounded) for a child of this shell and sets status to
# its exit status.
await() {
  wait_until 5 process_gone "$1" || { kill "$1" 2>/dev/null || true; fail "process $1 did not end"; }
  status=0
  wait "$1" || status=$?
}

# finish_with_box PID: waits (bounded) for a child of this shell to end,
# closing with Return each error box ("Tezsaver") it shows meanwhile; sets
# status, and box_shown to 1 when it closed one.
finish_with_box() {
  local pid=$1 box
  box_shown=0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    box=$(xdotool search --onlyvisible --name '^Tezsaver$' 2>/dev/null | head -n 1 || true)
    if [ -n "$box" ]; then
      box_shown=1
      xdotool windowfocus --sync "$box" key Return 2>/dev/null || xdotool key Return
    fi
    sleep 0.1
  done
  await "$pid"
}

# The name a library is loaded by (its SONAME), as the program asks for it:
#   soname_of "$BIN/libvekapi.so"   ->  libvekapi.so.1
soname_of() {
  readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'
}

# Our libraries where the system's loader finds them (its cache): a package
# of ours installed on this machine. The program looks there after its own
# folder, so a copy that lacks one of them still finds the system's.
system_libraries() {
  ldconfig -p 2>/dev/null | awk '$1 ~ /^lib(vekapi|vekdes|wincompat)\.so/ { print $NF }'
}
# without_system_libraries COMMAND...: runs the command as on a machine
# without our packages: in a private mount namespace where an empty file
# covers each system copy of our libraries, when there are any.
# can_hide_system_libraries says whether that can be done here (root, and
# mount namespaces allowed).
can_hide_system_libraries() {
  [ -z "$(system_libraries)" ] || { [ "$(id -u)" = 0 ] && unshare -m --propagation private true 2>/dev/null; }
}
without_system_libraries() {
  local copies
  copies=$(system_libraries)
  if [ -z "$copies" ]; then
    "$@"
    return
  fi
  # shellcheck disable=SC2016
  unshare -m --propagation private sh -c \
    'for file in $1; do mount --bind /dev/null "$file" || exit 125; done; shift; exec "$@"' \
    sh "$copies" "$@"
}

# A copy of the program and its libraries in a folder of its own.
install_copy() {
  local dir=$1
  mkdir -p "$dir"
  cp "$BIN/tezsaver" "$BIN"/tezsaver-*.so "$dir/"
  cp -P "$BIN"/lib*.so* "$dir/"
}

# saver_launcher FILE PROGRAM: the launcher that the install puts where the
# screen savers look (packaging/tezsaver-xscreensaver.sh.in), made at FILE
# for PROGRAM, a path without a single quote.
saver_launcher() {
  mkdir -p "$(dirname "$1")"
  sed "s|@TEZ_PROGRAM_QUOTED@|'$2'|" \
    "$(dirname "${BASH_SOURCE[0]}")/../../packaging/tezsaver-xscreensaver.sh.in" >"$1"
  chmod 755 "$1"
}

# own_display NAME SIZE: an X server of the test's own, one it may resize or
# kill, of SIZE (WIDTHxHEIGHTxDEPTH); its display goes into the variable
# NAME and its pid into NAME_PID. Every one left is stopped when the script
# ends.
own_display() {
  local fifo="$E2E_TMP/displayfd.$1"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$2" -noreset -nolisten tcp 3>"$fifo" >>"$E2E_TMP/xvfb.$1.log" 2>&1 &
  printf -v "$1_PID" '%s' $!
  echo $! >>"$E2E_TMP/own_displays"
  [ -n "${own_displays_stopped:-}" ] || at_exit stop_own_displays
  own_displays_stopped=1
  local number
  read -r -t 20 number <"$fifo" || fail "no X server of the test's own: $(cat "$E2E_TMP/xvfb.$1.log")"
  printf -v "$1" ':%s' "$number"
}

# kill_display NAME PID: kills the test's own X server NAME (own_display)
# under a saver, which must end (meant within a second) with status 0;
# took_ms says how long it took.
kill_display() {
  local pid="$1_PID"
  kill -9 "${!pid}"
  wait "${!pid}" 2>/dev/null || true
  ends_within 1 "$2"
  [ "$status" = 0 ] || fail "X server killed: status $status"
}

stop_own_displays() {
  local pid
  for pid in $(cat "$E2E_TMP/own_displays"); do
    kill "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true  # a stopped one goes on to end
  done
}

# desktop_pixels PNG [GEOMETRY]: how many pixels of the screenshot (or of its
# WxH+X+Y part) show the desktop's colour, FF00FF (x_probe root).
desktop_pixels() {
  local crop=()
  [ -z "${2:-}" ] || crop=(-crop "$2" +repage)
  local n
  n=$(convert "$1" "${crop[@]}" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -format '%[fx:mean*w*h]' info:)
  echo "${n%.*}"
}

# pixels_not COLOUR PNG GEOMETRY: how many pixels of that part are not the colour.
pixels_not() {
  local n
  n=$(convert "$2" -crop "$3" +repage -fill white +opaque "$1" -fill black -opaque "$1" \
    -format '%[fx:mean*w*h]' info:)
  echo "${n%.*}"
}

# ends_within SECONDS PID: waits for the child to end and sets status to its
# exit status and took_ms to the time it took. SECONDS is the time the
# program is meant to take, which a loaded machine may stretch: the script
# fails only when the process has not ended after the hang bound (20 s, or
# SECONDS if longer), and says when it took longer than SECONDS. How fast it
# ends is saver_bench's to measure.
ends_within() {
  local start bound=$(($1 > 20 ? $1 : 20))
  start=$(date +%s%N)
  local deadline=$((start + bound * 1000000000))
  while kill -0 "$2" 2>/dev/null; do
    if [ "$(date +%s%N)" -ge "$deadline" ]; then
      kill -9 "$2" 2>/dev/null || true
      wait "$2" 2>/dev/null || true
      fail "process $2 still runs after $bound s"
    fi
    sleep 0.02
  done
  took_ms=$((($(date +%s%N) - start) / 1000000))
  [ "$took_ms" -le $(($1 * 1000)) ] || echo "note: process $2 took $took_ms ms to end, meant to take $1 s"
  status=0
  wait "$2" || status=$?
}

# As a user who is not root, as the X screen-saver daemon insists and as an
# installed copy's users are: "nobody" when the test runs as root, else the
# user running it. as_user CMD... runs the command so, with the environment
# given on the command line (env VAR=... CMD).
if [ "$(id -u)" -eq 0 ]; then
  test_user=nobody
  as_user() { setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups -- "$@"; }
else
  test_user=$(id -un)
  as_user() { "$@"; }
fi

# A user who owns none of the test's files: nobody when this shell is root
# (the superuser may write anything), else this shell's own user, for whom
# the tests take the write bits away instead. The user gets a home, settings
# and runtime folder of its own under $E2E_TMP/user. unprivileged_user_ready
# prints why not and fails where there is no such user to be.
unprivileged_user_ready() {
  user_home="$E2E_TMP/user/home"
  user_runtime="$E2E_TMP/user/runtime"
  user_config="$user_home/.config"
  if [ "$(id -u)" = 0 ]; then
    if ! id nobody >/dev/null 2>&1 || ! command -v setpriv >/dev/null; then
      echo "no user nobody or no setpriv: the cases of an unprivileged user are not run"
      return 1
    fi
    # Everyone may pass through the test's folder, to reach the copies in it.
    chmod 755 "$E2E_TMP"
  fi
  mkdir -p "$user_home" "$user_runtime"
  chmod 700 "$user_runtime"
  [ "$(id -u)" != 0 ] || chown -R nobody: "$E2E_TMP/user"
}
# as_unprivileged COMMAND...: runs the command as that user, in the
# environment of a session of its own (and this display).
as_unprivileged() {
  as_user env HOME="$user_home" XDG_CONFIG_HOME="$user_config" XDG_RUNTIME_DIR="$user_runtime" "$@"
}
