#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libhidapi-dev libudev-dev libsystemd-dev
  # qt6-charts-dev's CMake package needs Qt's OpenGL one, which it does not pull in.
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libFuzzer's clang, callgrind, and gpsd's packet lexer (shipped in python3-gps) for the benchmarks.
  clang-14 libclang-rt-14-dev valgrind python3-gps
  xvfb xauth desktop-file-utils
  # The private message bus the clock tests start for their recording time service.
  dbus-daemon
  fonts-dejavu-core
  # Metric-close stand-ins for the window's designed font, so no caption is clipped.
  fonts-liberation
  # dpkg-shlibdeps for the .deb's dependencies; rsvg-convert for scripts/render-artwork.sh.
  dpkg-dev librsvg2-bin
  # The receiver service's peers, run for real by its tests.
  gpsd gpsd-clients prometheus systemd
  # The time daemon the time samples are checked with, and the parser that checks the AppArmor
  # override for gpsd.
  chrony apparmor
  qemu-system-x86 busybox-static xz-utils cpio kmod
  # groff checks the command line's manual page; gzip packs it as Debian installs manuals.
  groff-base gzip
  # The command line's completion, tried in a real interactive bash with and without
  # bash-completion loaded, driven through tmux.
  bash-completion tmux
  # The links' opener, run for real by the link tests.
  xdg-utils
  # The accessibility bus and its Python client, for the screen-reader checks.
  at-spi2-core python3-pyatspi
  # lintian checks the Debian package.
  lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
