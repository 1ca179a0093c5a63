#!/usr/bin/env bash
# The saver draws 1:1 in device pixels under a desktop scale factor: on the
# same 1280 x 800 screen, at scale 1, under QT_SCALE_FACTOR=2 and under
# Xft.dpi 192, the credit line takes the same pixels (Arial 6 points is 9
# pixels high at every scale), so the puzzle has the same grid: tiles of
# 160 x 113 (1280 / 8 across, 791 / 7 down under the credit line), which
# slides of 16-pixel steps cross in 10 pictures and of 1-pixel steps in 113.
#
# A picture's rectangle as the X server reports it is rounded to whole
# logical pixels, so under a scale of 2 it may be a device pixel larger than
# what changed; the slides are told by their size within that, and measured
# by their number of pictures, which is their number of steps.
set -euo pipefail
BIN=$1
source "$(dirname "$0")/lib.sh"
copy=$E2E_TMP/copy
install_copy "$copy"
printf '[Anagrama]\nVelocidad=1\n[Puzle]\nVelocidad Horizontal=16\nN\xfamero de Movimientos=2\n' \
  >"$copy/tezsaver.INI"
frames=$E2E_TMP/frames.txt

# The runs of slide pictures in the recording, one line each: "across N" or
# "up-down N", N pictures. A run is the pictures of one row (across) or one
# column (up and down), each within a step of the one before; a slide and
# the one that brings the same tile back at once make one run, so a run
# holds a whole number of slides. The run the recording began in, the one
# still going at its end, and lone pictures (a hole cut, a tile put back,
# which under a scale of 2 can take a step's size) are left out, and so are
# pairs: a tile put back where the next cycle cuts its hole, one chance in 56
# at each new cycle.
slides() {
  awk '
    function close_run() { if (n > 2 && counted) print kind, n; n = 0 }
    NR == 1 && $2 == 0 && $3 == 0 && $4 >= 1024 { next }  # the window when the recording began
    $1 ~ /^[0-9]+$/ {
      seen++
      w = $4; h = $5
      k = (w == 176 && h >= 113 && h <= 115) ? "across" : (w == 160 && h >= 114 && h <= 117) ? "up-down" : ""
      if (k == "") { close_run(); next }
      at = (k == "across") ? $2 : $3; line = (k == "across") ? $3 : $2
      limit = (k == "across") ? 16 : 3
      d = at - previous
      if (n > 0 && k == kind && line - fixed <= 1 && fixed - line <= 1 && d * d <= limit * limit) {
        n++; previous = at; next
      }
      close_run()
      kind = k; fixed = line; previous = at; n = 1; counted = seen > 1
    }
  ' "$1"
}
complete() { [ "$(slides "$frames" | awk '{k[$1]++} END {print (k["across"] > 0 && k["up-down"] > 0)}')" = 1 ]; }

# The marquee's picture (117 or 130 pixels high, a pixel more when rounded;
# as wide as the picture, 115 or 553 pixels, and the way it moved since the
# last picture, which a loaded machine makes many pixels) lately far enough
# right that it cannot reach the credit line (410 pixels) before the
# screenshot is taken. Of the puzzle's pictures, only the slides up or down
# (160 wide) and across (176) can be as high as the first picture.
marquee_on_the_right() {
  tail -n 5 "$frames" | awk '($4 >= 115 && $4 != 160 && $4 != 176 && $5 >= 117 && $5 <= 118) ||
    ($4 >= 553 && $5 >= 130 && $5 <= 131) {x = $2} END {exit !(x > 900)}'
}

# run LABEL COMMAND...: the saver under that command, recorded into $frames;
# prints the credit line's inked box and the slides' pictures.
run() {
  local label=$1
  shift
  "$@" "$copy/tezsaver" /S &
  saver=$!
  wait_until 10 has_window tezsaver || fail "$label: no saver window"
  read -r width height < <(xdotool getwindowgeometry --shell "$(window_of tezsaver)" |
    awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} END{print w, h}')
  [ "$width $height" = "1280 800" ] || fail "$label: the window is $width x $height device pixels"
  : >"$frames"
  # Bounds of minutes: the effects come at random, and a loaded machine
  # slows the slides, which wait for the display.
  "$BIN/x_frames" "$(window_of tezsaver)" 300 >"$frames" &
  recorder=$!
  wait_until 150 marquee_on_the_right ||
    fail "$label: no marquee within 150 s; the last pictures (time x y width height):
$(tail -n 8 "$frames")"
  import -window root "$E2E_TMP/$label.png"
  # The credit line: what is not black in the bottom 60 rows left of x 450.
  credit=$(convert "$E2E_TMP/$label.png" -crop 450x60+0+740 +repage -fill white +opaque black \
    -format '%@' info:)
  wait_until 150 complete || fail "$label: no slide across and up or down within 150 s:
$(slides "$frames")"
  kill $recorder $saver
  wait $saver 2>/dev/null || true
  # Whole slides only: 10 pictures across, 113 up or down.
  local odd
  odd=$(slides "$frames" | awk '($1 == "across" && $2 % 10) || ($1 == "up-down" && $2 % 113)')
  [ -z "$odd" ] || fail "$label: runs of slide pictures that are no whole number of slides:
$odd"
  echo "credit line $credit; slides across of 10 pictures, up or down of 113"
}

# The three runs side by side, each on an X server of its own of that size
# (the Xft setting is its server's) with a runtime folder of its own (a
# saver runs once per session); each prints its result to a file.
runs=(scale-1 qt-scale-factor-2 xft-dpi-192)
declare -A run_pid
for label in "${runs[@]}"; do
  own_display screen 1280x800x24
  (
    # However the run ends, its saver and recorder end with it (the script's
    # own exit actions are not the run's).
    exit_actions=()
    trap end_of_script EXIT
    export DISPLAY=$screen XDG_RUNTIME_DIR=$E2E_TMP/runtime.$label
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    frames=$E2E_TMP/frames.$label
    case $label in
      scale-1) run "$label" env ;;
      qt-scale-factor-2) run "$label" env QT_SCALE_FACTOR=2 ;;
      xft-dpi-192)
        echo "Xft.dpi: 192" | xrdb -nocpp -merge
        run "$label" env
        ;;
    esac >"$E2E_TMP/result.$label"
  ) &
  run_pid[$label]=$!
done
for label in "${runs[@]}"; do
  wait "${run_pid[$label]}" || fail "the run at $label failed"
done
at1=$(cat "$E2E_TMP/result.scale-1")
at2=$(cat "$E2E_TMP/result.qt-scale-factor-2")
dpi=$(cat "$E2E_TMP/result.xft-dpi-192")
echo "scale 1: $at1"
echo "QT_SCALE_FACTOR=2: $at2"
echo "Xft.dpi 192: $dpi"
# At scale 1 the credit line lies in the bottom 9 rows (51 and below of the
# 60 looked at).
case $at1 in
  "credit line "*"x"[1-9]"+0+5"[1-9]";"*) ;;
  *) fail "at scale 1: $at1" ;;
esac
[ "$at2" = "$at1" ] || fail "QT_SCALE_FACTOR=2 differs from scale 1"
[ "$dpi" = "$at1" ] || fail "Xft.dpi 192 differs from scale 1"
echo "ok"
