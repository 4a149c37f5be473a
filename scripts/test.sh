#!/usr/bin/env bash
# Builds Halvex and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd "${HALVEX_BUILD_DIR:-build}"
ctest --output-on-failure --timeout 300 -j2
