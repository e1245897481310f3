#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need, then builds into build/.
# Safe to run again: apt-get skips what is installed, CMake rebuilds only what changed.
#   --no-build         install the packages only
#   BUILD_TYPE=...     the CMake build type (RelWithDebInfo)
#   VORN_WERROR=ON     compiler warnings stop the build (CI); set on every run, so it never sticks in build/
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6 qt6-translations-l10n
  libsqlite3-dev sqlite3 libstemmer-dev
  postgresql libqt6sql6-psql libpq-dev
  libxlsxwriter-dev mdbtools mdbtools-dev
  unrtf xdg-utils file python3 python3-openpyxl
  xvfb xauth fonts-dejavu-core adwaita-icon-theme
  clang-format
  clang libclang-rt-14-dev
  openbox imagemagick xdotool
  dpkg-dev fakeroot lintian desktop-file-utils appstream shared-mime-info libglib2.0-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--no-build" ]; then
  exit 0
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DVORN_WERROR="${VORN_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
