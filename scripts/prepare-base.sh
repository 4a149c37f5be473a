#!/usr/bin/env bash
# Prepares a Halvex base directory from this clone's data: the shipped data/,
# the help page, an empty sites/custmsg.hvx, and the folders reports/ and
# batch/. Files already there are kept (they may be the user's or newer data).
# It is the preparation the installed program does with ~/Halvex at start
# ("halvex-cli prepare"); builds halvex-cli first when it is not built yet.
# Usage: scripts/prepare-base.sh DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
dir=${1:?usage: prepare-base.sh DIR}
build=${HALVEX_BUILD_DIR:-$src/build}
cli=$build/src/cli/halvex-cli
[ -x "$cli" ] || HALVEX_BUILD_DIR="$build" "$src/scripts/build.sh"
"$cli" prepare --from "$src" "$dir"
