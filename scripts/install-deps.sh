#!/usr/bin/env bash
# Installs what building, running and testing Orvanta needs, and nothing that is already there.
# Safe to run again: apt-get and npm only act on what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  # build
  cmake g++ make pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libx11-dev libxi-dev libxtst-dev libxfixes-dev libxrandr-dev
  libatspi2.0-dev at-spi2-core dbus
  libcurl4-openssl-dev nlohmann-json3-dev libicu-dev libsecret-1-dev libssl-dev libnotify-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz targets (libFuzzer is in clang's runtime package)
  clang libclang-rt-14-dev
  # running and the desktop tests
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
  dunst gnome-keyring libsecret-tools mousepad xclip
  fonts-dejavu-core fonts-noto-cjk
  # page tests
  nodejs npm chromium openssl
  # the Windows build (cross-compiled) and its tests under wine
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # A node that did not come from apt (nvm, a tarball) already answers for nodejs and npm.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
    missing=("${filtered[@]}")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

if [ ! -d node_modules/playwright-core ] || [ package.json -nt node_modules/.package-lock.json ]; then
  npm install --no-audit --no-fund --loglevel=error
fi
