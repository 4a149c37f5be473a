#!/usr/bin/env bash
# lintian on the package: no error, and every warning one that the packaging
# notes justify (a line "- `tag`: why" in their section "### Warnings").
#   package_lintian_test.sh DEB_DIR NOTES.md
set -uo pipefail
debdir=$1 notes=$2
command -v lintian >/dev/null 2>&1 || { echo "FAIL: lintian is not installed (scripts/install-deps.sh installs it)"; exit 1; }
debs=("$debdir"/halvex_*.deb)
out=$(lintian --no-cfg "${debs[0]}" 2>&1)
rc=$?
echo "$out"
if [ $rc -ne 0 ] && ! grep -q '^[EW]: ' <<<"$out"; then
  echo "FAIL: lintian did not run (exit status $rc)"
  exit 1
fi
justified=$(awk '/^#/ { inside = ($0 == "### Warnings") } inside' "$notes" | sed -n 's/^- `\([a-z0-9-]*\)`:.*/\1/p')
failures=0
while read -r level _ tag _; do
  case $level in
    E:) echo "FAIL: lintian error $tag"; failures=$((failures + 1)) ;;
    W:) grep -qx -- "$tag" <<<"$justified" || { echo "FAIL: lintian warning $tag is not justified in $notes"; failures=$((failures + 1)); } ;;
  esac
done < <(grep -E '^[EW]: ' <<<"$out")
[ $failures -eq 0 ] || exit 1
echo "lintian: no errors, no unjustified warnings"
