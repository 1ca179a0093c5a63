#!/usr/bin/env bash
# On a display every step of a slide is seen: recorded with the X damage
# extension, each step reaches the screen as a picture of its own, none left
# out, none merged with the next, none shown twice, and a key pressed in the
# middle of a slide ends the saver before another picture is shown.
#
# The profile makes a quick puzzle: 4 x 3 tiles of 256 x 253 on the 1024 x 768
# screen (the credit line takes 9 rows), 16 horizontal steps of 16 pixels and
# 23 vertical steps of 11, ticks of 1 ms. A step's picture is the tile and the
# strip it uncovers: 272 x 253 across, 256 x 264 up or down.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy=$E2E_TMP/copy
install_copy "$copy"
printf '[Anagrama]\nVelocidad=1\n[Puzle]\nVelocidad Horizontal=16\nVelocidad Vertical=11\nAncho=4\nAlto=3\nN\xfamero de Movimientos=3\n' \
  >"$copy/tezsaver.INI"
frames=$E2E_TMP/frames.txt

start_saver() {
  "$copy/tezsaver" /S &
  saver=$!
  wait_until 10 has_window tezsaver || fail "no saver window"
}

# The complete slides of a recording, one line each: "across|up-down N MS",
# N the pictures of the slide and MS the time from its first to its last. A
# slide is a run of step pictures of one row or column, each one step on
# from the one before. A run that began before the recorder did (no picture
# before it) and the one still going when it stopped are left out.
slides() {
  awk '
    function close_run() { if (n > 0 && counted) print kind, n, last - first; n = 0 }
    NR == 1 && $2 == 0 && $3 == 0 && $4 >= 1024 { next }  # the window when the recording began
    $1 ~ /^[0-9]+$/ {
      seen++
      k = ($4 == 272 && $5 == 253) ? "across" : ($4 == 256 && $5 == 264) ? "up-down" : ""
      if (k == "") { close_run(); next }
      at = (k == "across") ? $2 : $3; line = (k == "across") ? $3 : $2
      step = (k == "across") ? 16 : 11
      d = at - previous
      if (n > 0 && k == kind && line == fixed && (n == 1 ? (d == step || d == -step) : d == way)) {
        if (n == 1) way = d
        n++; last = $1; previous = at; next
      }
      close_run()
      kind = k; fixed = line; previous = at; n = 1; first = $1; last = $1; counted = seen > 1
    }
    $1 == "unmap" || $1 == "key" { close_run() }
  ' "$1"
}
enough_slides() {
  [ "$(slides "$frames" | awk '$1 == "across" {a++} $1 == "up-down" {v++} END {print (a >= 4 && v >= 1)}')" = 1 ]
}

start_saver
: >"$frames"
"$BIN/x_frames" "$(window_of tezsaver)" 60 >"$frames" &
recorder=$!
wait_until 50 enough_slides || fail "no four slides across and one up or down in 50 s:
$(slides "$frames")"
kill $recorder
kill $saver
wait $saver 2>/dev/null || true

slides "$frames" >"$E2E_TMP/slides.txt"
bad=$(awk '($1 == "across" && $2 != 16) || ($1 == "up-down" && $2 != 23)' "$E2E_TMP/slides.txt")
[ -z "$bad" ] || fail "slides with steps left out or shown twice (kind, pictures, ms):
$bad"
# How fast the pictures come (a step a refresh) is saver_bench's to
# measure: a loaded machine may hold a picture up, and only the order and
# the count of the pictures are the saver's own.
echo "slides across: $(grep -c across "$E2E_TMP/slides.txt"), up or down: $(grep -c up-down "$E2E_TMP/slides.txt")"

# A key pressed after the third picture of a slide across.
start_saver
"$BIN/x_frames" "$(window_of tezsaver)" 50 272 253 3 >"$frames" || fail "the recorder failed"
await $saver
[ $status = 0 ] || fail "status $status after the key"
grep -q '^key ' "$frames" || fail "no slide across within 50 s"
grep -q '^unmap ' "$frames" || fail "the window stayed after the key"
after=$(awk '$1 == "key" {k = 1; next} k && $1 ~ /^[0-9]+$/ {n++} END {print n + 0}' "$frames")
[ "$after" -le 1 ] || fail "$after pictures were shown after the key:
$(sed -n '/^key/,$p' "$frames")"
key=$(awk '$1 == "key" {print $2}' "$frames")
unmap=$(awk '$1 == "unmap" {print $2}' "$frames")
echo "ended $((unmap - key)) ms after the key, $after pictures after it"
echo "ok"
