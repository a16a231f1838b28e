#!/usr/bin/env bash
# Builds the packages of a release into build/packages/, each from a Release
# build without tests: the Debian package (build/release; its dependencies
# read from the binaries by dpkg-shlibdeps, checked by lintian, which must
# find no error) and the zip of the Windows commands with the documents
# (build/release-windows, cross-built with mingw-w64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh package
packages=$PWD/build/packages
mkdir -p "$packages"

cmake --preset release >/dev/null
cmake --build --preset release
(cd build/release && cpack -G DEB -B "$packages")
deb=$(echo "$packages"/vortel_*_amd64.deb)
echo "== lintian $deb"
lintian --fail-on error "$deb"

cmake --preset release-windows >/dev/null
cmake --build --preset release-windows
(cd build/release-windows && cpack -G ZIP -B "$packages")

rm -rf "$packages/_CPack_Packages"
ls -l "$packages"
