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

# A copy of the program and its libraries in a folder of its own.
install_copy() {
  local dir=$1
  mkdir -p "$dir"
  cp "$BIN/tezsaver" "$dir/"
  cp -P "$BIN"/lib*.so* "$dir/"
}
