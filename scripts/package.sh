#!/usr/bin/env bash
# Builds the Debian package halvex_VERSION_ARCH.deb into the top folder of
# the clone: builds Halvex (scripts/build.sh), then lets CPack install the
# build into a staging folder under /usr, compute the dependencies with
# dpkg-shlibdeps and pack it. Runs lintian on it when lintian is installed.
#
# Install it with:  apt install ./halvex_*.deb
# Environment: HALVEX_BUILD_DIR (default build/) is the build to package.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build=${HALVEX_BUILD_DIR:-$src/build}
HALVEX_BUILD_DIR="$build" "$src/scripts/build.sh"

out=$build/package
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && cpack --config "$build/CPackConfig.cmake")
deb=$(ls "$out"/halvex_*.deb)
cp "$deb" "$src/"
echo "Built $src/$(basename "$deb")"
if command -v lintian >/dev/null 2>&1; then
  lintian "$src/$(basename "$deb")" || true
fi
