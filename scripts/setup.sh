#!/usr/bin/env bash
# Installs the Debian packages Tavrel needs that are missing. Needs root (or sudo) only
# when something is missing.
set -euo pipefail

packages=(
  # libqt6opengl6-dev: Qt Charts' CMake package looks for Qt6OpenGL's, which qt6-charts-dev does not pull in
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev libqt6opengl6-dev qt6-pdf-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools qt6-qpa-plugins qt6-image-formats-plugins libqt6svg6 libgl-dev
  libfreeimage-dev libopencv-core-dev libopencv-imgproc-dev
  # libopencv-photo-dev: the tone-mapping benchmark measures against its exposure fusion (bench only)
  libopencv-photo-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libavdevice-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev libfuzzer-14-dev mold
  xvfb xauth
  # tidy, chromium: the report tests check written reports with HTML Tidy and show one in a browser
  tidy chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Root rights are needed to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
