#!/usr/bin/env bash
# Prepares the base directory ($HALVEX_HOME, default ~/Halvex) and starts
# Halvex on it. Builds first if the program is not built yet.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
home=${HALVEX_HOME:-$HOME/Halvex}
build=${HALVEX_BUILD_DIR:-$src/build}
[ -x "$build/src/gui/halvex" ] || "$src/scripts/build.sh"
"$src/scripts/prepare-base.sh" "$home"
exec "$build/src/gui/halvex" --base "$home" "$@"
