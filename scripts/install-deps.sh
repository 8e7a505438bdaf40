#!/usr/bin/env bash
# Installs every Debian package that building and testing Orvane needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  qt6-base-dev qt6-websockets-dev qt6-webengine-dev qt6-multimedia-dev qt6-5compat-dev
  qt6-networkauth-dev qt6-svg-dev qtkeychain-qt6-dev libquazip1-qt6-dev libqt6sql6-sqlite
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  pulseaudio pulseaudio-utils dbus dbus-x11 gnome-keyring xvfb xauth fonts-wqy-microhei fonts-dejavu-core openbox
  libxtst-dev libudev-dev libhidapi-dev libpulse-dev libx11-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsqlite3-dev libbenchmark-dev libdeflate-dev libjpeg-dev
  qt6-image-formats-plugins webp
  openssl xdg-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
