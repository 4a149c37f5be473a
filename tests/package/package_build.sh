#!/usr/bin/env bash
# Packs the already built tree into OUT/halvex_VERSION_ARCH.deb with CPack.
#   package_build.sh BUILD_DIR OUT
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"
cpack --config "$build/CPackConfig.cmake" >cpack.log 2>&1 || { cat cpack.log; exit 1; }
debs=(halvex_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no halvex_*.deb"; cat cpack.log; exit 1; }
echo "built ${debs[0]}"
