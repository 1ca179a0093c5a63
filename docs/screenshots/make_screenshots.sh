#!/usr/bin/env bash
# Makes the README's screenshots in this folder from a build, each on a
# virtual 1024 x 768 screen of its own with no window manager (so the dialogs
# have no title bar): the puzzle in the middle of a slide, both marquee
# pictures half way across, the configuration dialog and the about box.
#   bash docs/screenshots/make_screenshots.sh [BIN]     (default build/bin)
# BIN needs the program, its libraries and the end-to-end tests' x_frames.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
cp "$bin/tezsaver" "$work/"
cp -P "$bin"/lib*.so* "$work/"

# shoot SCRIPT: runs the script's body on a screen of its own.
shoot() {
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c "
    set -euo pipefail
    cd '$work'
    until_line() { for _ in \$(seq 2400); do awk \"\$1\" frames.txt | grep -q . && return 0; sleep 0.05; done; return 1; }
    # window_with XDOTOOL_SEARCH_ARGS...: waits for the window, prints its id.
    window_with() {
      for _ in \$(seq 200); do
        w=\$(xdotool search --onlyvisible \"\$@\" 2>/dev/null | head -n 1)
        [ -n \"\$w\" ] && { echo \$w; return; }
        sleep 0.05
      done
      return 1
    }
    $1"
}

# The saver until the picture the awk program looks for shows, then the
# screen.
saver_shot() {
  shoot "
    ./tezsaver /S & saver=\$!
    : >frames.txt
    '$bin/x_frames' \$(window_with --classname tezsaver) 150 >frames.txt & recorder=\$!
    until_line '$1'
    import -window root '$here/$2'
    kill \$recorder \$saver"
}

# The default settings: tiles of 128 x 253, 253 steps of 1 pixel down or up,
# 32 of 4 across. The puzzle some slides into its shuffle, once a tile of
# the picture is 90 steps into a slide down or up; the marquees with the
# picture (a column of it is blacked out each tick) in the middle.
saver_shot '$4 == 128 && $5 == 254 {all++} $4 == 128 && $5 == 254 && $2 >= 256 && $2 < 768 {n++}
  $4 != 128 || $5 != 254 {n = 0} all > 800 && n == 90' puzzle.png
# A puzzle of one move, so that a marquee comes soon.
printf '[Puzle]\nN\xfamero de Movimientos=1\n' >"$work/tezsaver.INI"
saver_shot '$4 == 1 && $5 == 130 && $2 > 780 && $2 < 800' marquee_banner.png
saver_shot '$4 == 1 && $5 == 117 && $2 > 560 && $2 < 580' marquee_tez.png

# The dialogs at the default settings.
rm "$work/tezsaver.INI"
shoot "
  ./tezsaver /C & dialog=\$!
  w=\$(window_with --name 'Configuración')
  # Painted a moment after it shows.
  sleep 0.5
  import -window \$w '$here/config_dialog.png'
  xdotool key Escape
  a=\$(window_with --name 'Protector de pantalla da TEZ')
  sleep 0.5
  import -window \$a '$here/about_box.png'
  kill \$dialog"
