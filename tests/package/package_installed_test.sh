#!/usr/bin/env bash
# The package as a user gets it: its name and file list, then unpacked into a
# temporary root and used from there: halvex-cli on a base directory it
# prepares, an engine-data update unpacked by the install's private unzip
# library, a rank check's chart drawn by the install's helper, the first
# start of ~/Halvex, the man page against --help, the bash completion, the
# menu entry, the AppStream data and the icons.
#   package_installed_test.sh DEB_DIR SOURCE_DIR VERSION
set -uo pipefail
debdir=$1 src=$2 version=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 is not installed (package $2; scripts/install-deps.sh installs it)"; exit 1; }; }
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need identify imagemagick
need zip zip

work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

# --- the package's name and what it holds -----------------------------------
deb=$debdir/halvex_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb; the folder holds: $(ls "$debdir")"; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
{
  cat <<LIST
usr/bin/halvex
usr/bin/halvex-cli
usr/bin/halvex-engine-sim
usr/lib/$multiarch/halvex/libhvunzip.so
usr/libexec/halvex/halvex-chart
usr/share/applications/example.tolvane.Halvex.desktop
usr/share/bash-completion/completions/halvex-cli
usr/share/doc/halvex/changelog.gz
usr/share/doc/halvex/copyright
usr/share/icons/hicolor/128x128/apps/halvex.png
usr/share/icons/hicolor/64x64/apps/halvex.png
usr/share/icons/hicolor/scalable/apps/halvex.svg
usr/share/man/man1/halvex-cli.1.gz
usr/share/man/man1/halvex-engine-sim.1.gz
usr/share/man/man1/halvex.1.gz
usr/share/metainfo/example.tolvane.Halvex.metainfo.xml
LIST
  (cd "$src" && find data help -type f | sed 's#^#usr/share/halvex/#')
} | sort >"$work/expected"
dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's#^([^ ]+ +){5}\./##' | sort >"$work/listed"
if ! diff "$work/expected" "$work/listed" >"$work/diff"; then
  fail "the package's files differ from the expected ones (< missing, > not expected):"
  cat "$work/diff"
fi

# --- unpacked into a temporary root ------------------------------------------
root=$work/root
dpkg-deb -x "$deb" "$root"
cli=$root/usr/bin/halvex-cli
export XDG_CONFIG_HOME=$work/config

"$root/usr/bin/halvex" --help >"$work/gui-help" || fail "halvex --help exits with $?"
grep -q -- '--base' "$work/gui-help" || fail "halvex --help does not name --base"
"$cli" --help >"$work/help" || fail "halvex-cli --help exits with $?"

# The engines the shipped index names, as the Engines tab sorts them.
sed 's/\r$//' "$src/data/sites.hvx" | LC_ALL=C sort >"$work/engines-expected"
"$cli" prepare "$work/base" || fail "halvex-cli prepare exits with $?"
"$cli" --base "$work/base" engines >"$work/engines" || fail "halvex-cli --base DIR engines exits with $?"
LC_ALL=C sort "$work/engines" | cmp -s - "$work/engines-expected" ||
  fail "halvex-cli --base DIR engines: $(wc -l <"$work/engines") engines, not those of data/sites.hvx"

# An engine-data update, served by a real web server, unpacked by the
# install's private unzip library.
mkdir -p "$work/www"
(cd "$work/www" && printf 'Yahoo\r\nNew Engine\r\n' >sites.hvx && printf '[SITE]\r\n' >'New Engine.hvx' &&
  zip -q hveng.zip sites.hvx 'New Engine.hvx')
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/www" 0 >"$work/http.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$work/http.log")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  fail "the web server did not start: $(cat "$work/http.log")"
else
  "$cli" --base "$work/base" update --url "http://127.0.0.1:$port/hveng.zip" >"$work/update" 2>&1 ||
    fail "halvex-cli update exits with $?: $(cat "$work/update")"
  "$cli" --base "$work/base" engines | grep -qx 'New Engine' || fail "the update did not bring the new engine"
  # A rank check goes into the history (this server has no result pages, so
  # it is recorded as failed), and the installed helper draws its chart.
  printf '[Rank]\r\nis=127.0.0.1:%s\r\n' "$port" >"$work/base/data/hosts.hvx"
  "$cli" --base "$work/base" rank --site mysite.example --phrase tools --engines is --depth 1 >"$work/rank" 2>&1 ||
    fail "halvex-cli rank exits with $?: $(cat "$work/rank")"
  "$cli" --base "$work/base" history chart --site mysite.example --phrase tools --out "$work/chart.png" \
    >"$work/chart" 2>&1 || fail "halvex-cli history chart exits with $?: $(cat "$work/chart")"
  got=$(identify -format '%wx%h' "$work/chart.png" 2>&1)
  [ "$got" = 1000x600 ] || fail "the history chart is $got"
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
server=

# --- the first start of an installed program: ~/Halvex or $HALVEX_HOME ----------
mkdir -p "$work/home" "$work/elsewhere/data"
cd "$work/elsewhere"  # a data/ folder, but not Halvex's
HOME=$work/home "$cli" engines >"$work/engines" || fail "halvex-cli engines on a fresh HOME exits with $?"
LC_ALL=C sort "$work/engines" | cmp -s - "$work/engines-expected" || fail "the first start did not list the shipped engines"
for f in data/sites.hvx data/categories.hvx data/hvversion.hvx help/index.html sites/custmsg.hvx sites/last.hvx; do
  [ -f "$work/home/Halvex/$f" ] || fail "the first start left no ~/Halvex/$f"
done
for d in reports batch; do [ -d "$work/home/Halvex/$d" ] || fail "the first start left no ~/Halvex/$d/"; done
[ -e "$work/elsewhere/sites" ] && fail "the start wrote into the current directory"
printf 'My Category\r\n' >"$work/home/Halvex/data/categories.hvx"
rm "$work/home/Halvex/data/Yahoo.hvx"
HOME=$work/home "$cli" engines >/dev/null || fail "the second start exits with $?"
[ "$(cat "$work/home/Halvex/data/categories.hvx")" = $'My Category\r' ] || fail "the second start touched data/categories.hvx"
[ -f "$work/home/Halvex/data/Yahoo.hvx" ] || fail "the second start did not bring back data/Yahoo.hvx"
HOME=$work/home HALVEX_HOME=$work/own "$cli" engines >/dev/null || fail "the start with HALVEX_HOME exits with $?"
[ -f "$work/own/data/sites.hvx" ] || fail "HALVEX_HOME was not prepared"
cd "$work/home/Halvex"  # a base directory: used as it is, no ~/Halvex/Halvex
HOME=$work/home "$cli" engines >/dev/null || fail "the start in a base directory exits with $?"
[ -e "$work/home/Halvex/Halvex" ] && fail "a start inside a base directory prepared another one"
cd "$work"

# --- the man page lists every command of --help, and no other -----------------
sed -n '/^Commands:/,/^$/p' "$work/help" | awk 'NF && !/^Commands:/ { print $1 }' | sort >"$work/help-commands"
zcat "$root/usr/share/man/man1/halvex-cli.1.gz" | awk '/^\.SH/ { inside = ($2 == "COMMANDS") } inside && /^\.SS/ { print $2 }' |
  sort >"$work/man-commands"
[ -s "$work/help-commands" ] || fail "halvex-cli --help lists no commands"
diff "$work/help-commands" "$work/man-commands" >"$work/diff" ||
  { fail "halvex-cli(1) and --help list other commands (< --help, > man page):"; cat "$work/diff"; }
for page in halvex halvex-cli halvex-engine-sim; do
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.SH $section" || fail "$page(1) has no $section section"
  done
done
for section in "EXIT STATUS" ENVIRONMENT FILES; do
  for page in halvex halvex-cli; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.SH $section" || fail "$page(1) has no $section section"
  done
done

# --- bash completion: the installed script asks the installed program ---------
complete_words() {  # WORD... (the last one is being completed)
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _halvex_cli; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$root/usr/share/bash-completion/completions/halvex-cli" "$cli" "$@" | LC_ALL=C sort | tr '\n' ' '
}
while IFS='|' read -r name words expected; do
  eval "args=($words)"
  got=$(complete_words "${args[@]}")
  [ "$got" = "$expected" ] || fail "completion of '$words' ($name): '$got', expected '$expected'"
done <<'CASES'
a command by its start|pro|profile 
the commands after --base|--base /tmp eng|engines englist 
a command's words|profile ""|delete list load save 
a command's options|submit --eng|--engines 
the top-level options|--|--base --help 
CASES

# --- the menu entry, the AppStream data and the icons -----------------------
desktop-file-validate "$root/usr/share/applications/example.tolvane.Halvex.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.tolvane.Halvex.metainfo.xml" >"$work/appstream" 2>&1 ||
  { fail "appstreamcli validate"; cat "$work/appstream"; }
for size in 64 128; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/halvex.png" 2>&1)
  [ "$got" = "${size}x${size}" ] || fail "the ${size} px icon is $got"
done

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "the installed package works"
