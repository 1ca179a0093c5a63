#!/usr/bin/env bash
# Sets up a Debian machine for the project, builds it, and runs the saver or
# the tests:
#   bash scripts/dev.sh run     install, build, start the saver ("/S")
#   bash scripts/dev.sh test    install, build, run every test
#   bash scripts/dev.sh setup   install the Debian packages only
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fontconfig
  xvfb xauth xdotool x11-utils imagemagick libx11-dev libxfixes-dev
  desktop-file-utils libxml2-utils mate-screensaver
  libxcb1-dev libxcb-xinput-dev x11-xserver-utils procps
  xscreensaver dbus-daemon
  clang libclang-rt-dev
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
  local missing
  missing=$(missing_packages "${packages[@]}" "${windows_packages[@]}")
  if [ -n "$missing" ]; then
    echo "Installing: $missing"
    as_root apt-get update -qq
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
  fi
}

build() {
  # Warnings are errors here, as in CI: the code builds clean.
  cmake --preset release -DTEZ_WERROR=ON >/dev/null
  cmake --build --preset release -j "$jobs"
}

case "${1:-}" in
  setup) setup ;;
  run)
    setup
    build
    shift
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "No desktop session here (DISPLAY is not set): starting the saver on a virtual screen"
      echo "for 15 seconds and saving a screenshot to build/saver.png."
      xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
        build/bin/tezsaver /S & pid=$!
        sleep 12; import -window root build/saver.png; kill $pid 2>/dev/null; wait $pid 2>/dev/null; true'
    else
      exec build/bin/tezsaver "${@:-/S}"
    fi
    ;;
  test)
    setup
    build
    scripts/test.sh
    ;;
  *)
    echo "usage: bash scripts/dev.sh run|test|setup" >&2
    exit 2
    ;;
esac
