#!/usr/bin/env bash
# Prepares a Halvex base directory: the shipped data/, the help page, an
# empty sites/custmsg.hvx, and the folders reports/ and batch/.
# Files already there are kept (they may be the user's or newer data).
# Usage: scripts/prepare-base.sh DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
dir=${1:?usage: prepare-base.sh DIR}
mkdir -p "$dir/data" "$dir/sites" "$dir/reports" "$dir/batch" "$dir/help"
cp -rn "$src/data/." "$dir/data/"
cp -rn "$src/help/." "$dir/help/"
[ -e "$dir/sites/custmsg.hvx" ] || : > "$dir/sites/custmsg.hvx"
