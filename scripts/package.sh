#!/usr/bin/env bash
# Builds the Debian package BUILD_DIR/vorn_<version>_amd64.deb (BUILD_DIR is build/ unless named) with
# CPack: the program, vorn-import, the help, the shipped classifier databases and /etc/vorn/registry.ini.
# Builds only what the package holds; prints the package's path.
#   BUILD_TYPE=...     the CMake build type when BUILD_DIR is not configured yet (RelWithDebInfo)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

scripts/setup.sh --no-build
if [ ! -f "$build/CPackConfig.cmake" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vorn vorn-import vorn_demo_data vorn_okpd_data vorn_tnved_data \
  vorn_package_files >/dev/null

# The name CPack gives the package (DEB-DEFAULT) is read back from its own configuration.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$build/vorn_${version}_${arch}.deb"
rm -f "$deb"
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null)
if [ ! -f "$deb" ]; then
  echo "package.sh: CPack made no $deb" >&2
  exit 1
fi
echo "$deb"
