#!/usr/bin/env bash
# Sets up a Debian machine for the project, builds it, and runs the saver or
# the tests:
#   bash scripts/dev.sh run     install, build, start the saver ("/S")
#   bash scripts/dev.sh test    install, build, run every test
#   bash scripts/dev.sh setup   install the Debian packages only
# JOBS=N limits the build and the tests to N jobs at a time (default: one per
# core). The output of the set-up and of the build goes to build/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

export JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "dev.sh: JOBS must be a whole number of jobs, 1 or more, not \"$JOBS\"" >&2
  exit 2
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fontconfig
  xvfb xauth xdotool x11-utils imagemagick libx11-dev libxfixes-dev
  desktop-file-utils libxml2-utils mate-screensaver
  libxcb1-dev libxcb-xinput-dev x11-xserver-utils procps
  libxcb-shm0-dev libxcb-randr0-dev libxcb-xfixes0-dev libxcb-present-dev
  libxcb-damage0-dev libxcb-res0-dev
  libpixman-1-dev libfreetype-dev libfontconfig-dev libpng-dev xscreensaver-data-extra
  libxdamage-dev libxtst-dev openbox xfwm4
  xscreensaver dbus-daemon
  debhelper dpkg-dev lintian man-db groff-base
  clang libclang-rt-dev
  libwayland-dev wayland-protocols qt6-wayland sway grim wtype swayidle weston
  g++-mingw-w64-i686 binutils-mingw-w64-i686
)
# Wine runs the Windows tests; fonts-wine gives it the faces the dialogs ask
# for ("MS Sans Serif"); googletest's sources are built for Windows.
windows_packages=(wine wine32:i386 fonts-wine googletest)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

setup() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  local missing log=build/logs/setup.log
  missing=$(missing_packages "${packages[@]}" "${windows_packages[@]}")
  if [ -n "$missing" ]; then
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
  fi
}

# build [CMAKE_OPTION...]: the release build, in build/.
build() {
  local log=build/logs/build.log
  mkdir -p build/logs
  # Warnings are errors here, as in CI: the code builds clean.
  if ! { cmake --preset release -DTEZ_WERROR=ON "$@" && cmake --build --preset release -j "$JOBS"; } \
      >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "dev.sh: the build failed; its whole output is in $log" >&2
    exit 1
  fi
  echo "Built with $JOBS jobs (log: $log)"
}

# The saver on a virtual screen of its own, for this many seconds, with a
# screenshot each second; the one kept is the one with the most lit pixels,
# so it shows an effect with its picture (the puzzle, or a marquee's
# picture wholly in view) and not a black marquee screen before the
# picture came in.
run_seconds=15
case "${1:-}" in
  setup) setup ;;
  run)
    setup
    build
    shift
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "No desktop session here (DISPLAY is not set): starting the saver on a virtual screen"
      echo "for $run_seconds seconds and keeping a screenshot."
      # A runtime folder of its own when the session has none, as a desktop
      # session gives every program.
      runtime=
      if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        runtime=$(mktemp -d)
        chmod 700 "$runtime"
        export XDG_RUNTIME_DIR=$runtime
      fi
      rm -f build/saver.png
      xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
        build/bin/tezsaver /S & pid=$!
        best=-1
        for _ in $(seq "$1"); do
          sleep 1
          import -window root build/saver-shot.png 2>/dev/null || continue
          # The share of pixels brighter than a tenth of white.
          lit=$(convert build/saver-shot.png -colorspace gray -threshold 10% -format "%[fx:mean]" info:)
          if awk -v lit="$lit" -v best="$best" "BEGIN { exit !(lit > best) }"; then
            mv build/saver-shot.png build/saver.png
            best=$lit
          fi
        done
        rm -f build/saver-shot.png
        kill $pid 2>/dev/null; wait $pid 2>/dev/null; true' \
        _ "$run_seconds"
      if [ -f build/saver.png ]; then
        echo "Saved the screenshot of the saver to $(pwd)/build/saver.png"
      else
        echo "dev.sh: no screenshot could be taken (ImageMagick's import failed)" >&2
      fi
      [ -z "$runtime" ] || rm -rf "$runtime"
    else
      exec build/bin/tezsaver "${@:-/S}"
    fi
    ;;
  test)
    setup
    # It makes the release build beside the others (scripts/test.sh).
    scripts/test.sh
    ;;
  *)
    echo "usage: [JOBS=N] bash scripts/dev.sh run|test|setup" >&2
    exit 2
    ;;
esac
