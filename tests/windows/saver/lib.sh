# Helpers of the saver's end-to-end scripts under Wine; sourced, with BIN set
# to the cross build's bin folder and WINE to Wine. Those of the Linux
# scripts (fail, wait_until, titled, window_titled, process_gone) come too.
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib.sh"

E2E_TMP=$(mktemp -d /tmp/wine-e2e.XXXXXX)
# Beside the Linux scripts' exit trap, which ends the background jobs.
at_exit rm -rf "$E2E_TMP"

# install_saver DIR: the program and both libraries in a folder of their own,
# as a user copies them.
install_saver() {
  mkdir -p "$1"
  cp "$BIN/Tezsaver.scr" "$BIN/VEKAPI.DLL" "$BIN/vekdes.dll" "$1/"
}

# wine_await PID WHAT: waits (bounded; a Wine process takes a moment to go)
# for a child of this shell and sets status to its exit status.
wine_await() {
  wait_until 20 process_gone "$1" || { kill "$1" 2>/dev/null || true; fail "the program did not end ${2:-}"; }
  status=0
  wait "$1" || status=$?
}

# The visible window of the saver (its title is the program's name).
saver_window() { xdotool search --onlyvisible --name '^Tezsaver$' 2>/dev/null | head -n 1; }
has_saver_window() { [ -n "$(saver_window)" ]; }

# count_pixels FILE GEOMETRY EXPRESSION: how many pixels of the area
# (WxH+X+Y) the ImageMagick expression holds true for. The expression is
# worked out once a pixel, into the red channel alone, rather than once for
# each of the three: a third of the time on a busy machine.
count_pixels() {
  local n
  n=$(convert "$1" -crop "$2" +repage -channel R -fx "$3" -separate -format '%[fx:mean*w*h]' info:)
  printf '%.0f\n' "$n"
}
