# Helpers for the end-to-end scripts; sourced, with BIN set to the bin folder.
# Failures end the script with a message (fail); waits poll quickly and give
# up after a bound, so a test is never left hanging.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_until SECONDS COMMAND...: polls every 50 ms until the command succeeds.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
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
  wait_until 5 process_gone "$1" || { kill "$1"; fail "process $1 did not end"; }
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

# A copy of the program and its libraries in a folder of its own.
install_copy() {
  local dir=$1
  mkdir -p "$dir"
  cp "$BIN/tezsaver" "$dir/"
  cp -P "$BIN"/lib*.so* "$dir/"
}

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
# as_user COMMAND...: runs the command as that user, in the environment of a
# session of its own (and this display).
as_user() {
  local env=(env HOME="$user_home" XDG_CONFIG_HOME="$user_config" XDG_RUNTIME_DIR="$user_runtime")
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups "${env[@]}" "$@"
  else
    "${env[@]}" "$@"
  fi
}
