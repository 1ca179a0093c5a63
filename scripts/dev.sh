#!/usr/bin/env bash
# Sets up a Debian machine for the project, builds it, and runs the saver or
# the tests:
#   bash scripts/dev.sh run     install what building and running need, build
#                               the program (no tests), start the saver ("/S")
#   bash scripts/dev.sh test    install the test tools as well, build, run
#                               every test (scripts/test.sh)
#   bash scripts/dev.sh setup   install every package, as for test, only
# JOBS=N limits the build and the tests to N jobs at a time (default: one per
# core). The output of the set-up and of the build goes to build/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

export JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "dev.sh: JOBS must be a whole number of jobs, 1 or more, not \"$JOBS\"" >&2
  exit 2
fi

# What building the program and running it need (debian/control's
# Build-Depends, the font the credit line is measured in, Qt's Wayland
# platform for the dialogs in a Wayland session), and a virtual X screen for
# a machine without a desktop.
run_packages=(
  build-essential cmake pkg-config python3
  qt6-base-dev qt6-svg-dev libgl-dev libx11-dev qt6-wayland
  libxcb1-dev libxcb-xinput-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-present-dev libxcb-dpms0-dev
  libpixman-1-dev libpng-dev libfontconfig-dev libfreetype-dev
  libwayland-dev wayland-protocols
  fonts-liberation fontconfig
  xvfb xauth
)
# What the tests need besides: the test frameworks (and the benchmarks' xcb
# extensions), the X tools that drive and look at the program, the window
# managers, screen savers and compositors it runs under, the packages' tools,
# clang for the fuzzing, and MinGW for the Windows build.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libxcb-damage0-dev libxcb-res0-dev
  xdotool x11-utils x11-xserver-utils imagemagick libxfixes-dev libxdamage-dev libxtst-dev
  libxcb-xfixes0-dev procps dbus-daemon
  desktop-file-utils libxml2-utils
  openbox xfwm4 xscreensaver xscreensaver-data-extra mate-screensaver
  sway grim wtype swayidle weston
  debhelper dpkg-dev lintian man-db groff-base autopkgtest
  clang libclang-rt-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
)
# Wine runs the Windows tests; fonts-wine gives it the faces the dialogs ask
# for ("MS Sans Serif"); googletest's sources are built for Windows. Wine's
# 32-bit half needs the i386 architecture.
windows_packages=(wine wine32:i386 fonts-wine googletest)

# as_root COMMAND...: as root, through sudo for another user.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
# can_be_root WHAT: fails at once, with one line, when a user who is not
# root has no sudo to do WHAT with.
can_be_root() {
  [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null && return 0
  echo "dev.sh: $1 needs root, and sudo is not installed: run it as root, or install sudo" >&2
  exit 1
}

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# install_packages PACKAGE...: those of them that are not installed yet.
install_packages() {
  local missing log=build/logs/setup.log
  missing=$(missing_packages "$@")
  [ -n "$missing" ] || return 0
  local count
  count=$(echo "$missing" | wc -l)
  can_be_root "installing $count Debian package$([ "$count" = 1 ] || echo s)"
  mkdir -p build/logs
  echo "Installing:" $missing "(log: $log)"
  # shellcheck disable=SC2086
  if ! { as_root apt-get update -qq &&
         as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing; } \
      >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "dev.sh: installing the packages failed; the whole output is in $log" >&2
    exit 1
  fi
}

setup_run() { install_packages "${run_packages[@]}"; }
setup_test() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    can_be_root "adding the i386 architecture (for Wine)"
    as_root dpkg --add-architecture i386
  fi
  install_packages "${run_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}"
}

# build_program: the release build of the program and its libraries, without
# the tests, in build/.
build_program() {
  local log=build/logs/build.log
  mkdir -p build/logs
  if ! { cmake --preset release -DTEZ_BUILD_TESTS=OFF -DTEZ_WERROR=OFF &&
         cmake --build --preset release -j "$JOBS"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "dev.sh: the build failed; its whole output is in $log" >&2
    exit 1
  fi
  echo "Built with $JOBS jobs (log: $log)"
}

# The saver on a virtual screen of its own, for this many seconds, with a
# screenshot each second (the screen Xvfb keeps in a file, written as PNG by
# xwd_png.py); the one kept is the one with the most lit pixels, so it shows
# an effect with its picture (the puzzle, or a marquee's picture wholly in
# view) and not a black marquee screen before the picture came in.
run_seconds=15
case "${1:-}" in
  setup) setup_test ;;
  run)
    setup_run
    build_program
    shift
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "No desktop session here (DISPLAY is not set): starting the saver on a virtual screen"
      echo "for $run_seconds seconds and keeping a screenshot."
      # A runtime folder of its own when the session has none, as a desktop
      # session gives every program; the virtual screen's file goes in it.
      runtime=$(mktemp -d)
      chmod 700 "$runtime"
      [ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR=$runtime
      rm -f build/saver.png
      xvfb-run -a -s "-screen 0 1280x800x24 -noreset -fbdir $runtime" bash -c '
        build/bin/tezsaver /S & pid=$!
        best=-1
        for _ in $(seq "$1"); do
          sleep 1
          lit=$(python3 scripts/xwd_png.py "$2/Xvfb_screen0" build/saver-shot.png) || continue
          if awk -v lit="$lit" -v best="$best" "BEGIN { exit !(lit > best) }"; then
            mv build/saver-shot.png build/saver.png
            best=$lit
          fi
        done
        rm -f build/saver-shot.png
        kill $pid 2>/dev/null; wait $pid 2>/dev/null; true' \
        _ "$run_seconds" "$runtime"
      rm -rf "$runtime"
      if [ -f build/saver.png ]; then
        echo "Saved the screenshot of the saver to $(pwd)/build/saver.png"
      else
        echo "dev.sh: no screenshot could be taken of the virtual screen" >&2
        exit 1
      fi
    else
      exec build/bin/tezsaver "${@:-/S}"
    fi
    ;;
  test)
    setup_test
    # It makes the release build, with the tests, beside the others
    # (scripts/test.sh).
    scripts/test.sh
    ;;
  *)
    echo "usage: [JOBS=N] bash scripts/dev.sh run|test|setup" >&2
    exit 2
    ;;
esac
