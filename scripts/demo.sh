#!/usr/bin/env bash
# Halvex offline: a demo base directory whose engines are all played by the
# local engine simulator (tools/engine_sim), so a whole run succeeds and fails
# without a network.
#
# Usage: scripts/demo.sh [--cli | --submit | --rank | --indexnow]
#   (no option)  start the Halvex window on the demo directory when a display
#                is available; otherwise behave as --cli
#   --cli        start nothing; print how to use halvex-cli on the demo
#                directory and keep the simulator serving until Ctrl-C
#   --submit     submit the demo site to every demo engine with halvex-cli,
#                print the outcome, the error log and what the engines received
#   --rank       check the demo site's rank in the eight search engines and
#                two engines of data/rank (all played by the simulator) with
#                halvex-cli, depth 100
#   --indexnow   give a site served by the simulator an IndexNow key and key
#                file, and send its sitemap to the simulator's IndexNow
#                endpoint with halvex-cli
#
# Environment: HALVEX_DEMO_DIR (default /tmp/halvex-demo) is the demo base
# directory; HALVEX_BUILD_DIR (default build/) the build to use, built first
# when something is missing. Your own settings are not touched: the demo keeps
# its settings in $HALVEX_DEMO_DIR/config.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build=${HALVEX_BUILD_DIR:-$src/build}
demo=${HALVEX_DEMO_DIR:-/tmp/halvex-demo}
mode=auto
case "${1:-}" in
  "") ;;
  --cli) mode=cli ;;
  --submit) mode=submit ;;
  --rank) mode=rank ;;
  --indexnow) mode=indexnow ;;
  -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "demo.sh: unknown option '$1' (try --help)" >&2; exit 2 ;;
esac
if [ "$mode" = auto ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=gui; else mode=cli; fi
fi

sim=$build/tools/engine_sim/halvex-engine-sim
cli=$build/src/cli/halvex-cli
gui=$build/src/gui/halvex

# --- build if needed --------------------------------------------------------
if [ ! -x "$sim" ] || [ ! -x "$cli" ] || { [ "$mode" = gui ] && [ ! -x "$gui" ]; }; then
  HALVEX_BUILD_DIR="$build" "$src/scripts/build.sh"
fi
if [ "$mode" = gui ] && [ ! -x "$gui" ]; then
  echo "demo.sh: $gui was not built (HALVEX_GUI off?); showing the halvex-cli way instead" >&2
  mode=cli
fi

# --- the engine simulator ---------------------------------------------------
mkdir -p "$demo"
rm -f "$demo/engine-sim.port" "$demo/engine-sim-tls.port"
# A CA of the demo's own, for the simulator's https:// listener.
[ -s "$demo/tls/ca.pem" ] || "$src/scripts/make-test-ca.sh" "$demo/tls"
# The search engines of the rank check list the demo site here and there.
demo_site=http://www.halvex-demo.example/
# The files of the IndexNow demo site (its key file, its sitemap).
mkdir -p "$demo/site"
"$sim" --site-root "$demo/site" --indexnow-ca "$demo/tls/ca.pem" --port-file "$demo/engine-sim.port" --log "$demo/engine-sim.log" \
  --tls-cert "$demo/tls/valid.pem" --tls-key "$demo/tls/valid.key" --tls-port-file "$demo/engine-sim-tls.port" \
  --place "is:7:$demo_site" --no-results yh --place "av:23:$demo_site" --place "aol:53:$demo_site" \
  --place "ly:120:$demo_site" --place "ex:3:$demo_site" --place "wc:88:${demo_site}about.html" \
  --place "html:12:$demo_site" --place "json:31:$demo_site" >/dev/null &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$demo/engine-sim.port" ] && [ -s "$demo/engine-sim-tls.port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "demo.sh: the engine simulator did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(cat "$demo/engine-sim.port")
tls_port=$(cat "$demo/engine-sim-tls.port")
refused_port=$("$sim" --unused-port)
echo "Engine simulator listening on 127.0.0.1:$port, https:// on $tls_port (log: $demo/engine-sim.log)"

# --- the demo base directory ------------------------------------------------
"$src/scripts/prepare-base.sh" "$demo"

# Data files use CR LF line ends.
crlf() { sed 's/$/\r/'; }

# engine NAME ACTION METHOD HOME FIELDS: writes data/NAME.hvx.
# FIELDS is "spider" (address and e-mail only) or "directory" (a full listing).
engine() {
  local name=$1 action=$2 method=$3 home=$4 fields=$5
  {
    echo "[Fields]"
    echo "URL=url"
    if [ "$fields" = directory ]; then
      echo "TITLE=title"
      echo "NAME=contact"
      echo "EMAIL=email"
      echo "COUNTRY=country"
      echo "DESC=description"
      echo "KEYWORDS=keywords"
      echo "category=cat"
    else
      echo "EMAIL=email"
    fi
    echo
    echo "[Categories]"
    echo "38=Computers/Internet"
    echo "41=Computers/Software"
    echo "99=Misc"
    echo
    echo "[ExtraFields]"
    echo "extrafields=1"
    echo "Extra1=source,halvex demo"
    echo
    echo "[SITE]"
    echo "ACTION=$action"
    echo "METHOD=$method"
    echo "URL=$home"
  } | crlf > "$demo/data/$name.hvx"
}

sim_url="http://127.0.0.1:$port"
names=()
add() { names+=("$1"); engine "$@"; }
add "Demo Accepting Engine"      "$sim_url/ok/cgi-bin/addurl.cgi"          POST "http://www.accepting.example/"  spider
add "Demo Redirecting Directory" "$sim_url/found/cgi-bin/submit.pl"        POST "http://dir.redirecting.example/" directory
add "Demo Moving Index"          "$sim_url/moved/addurl?source=demo"       GET  "http://www.moving.example/"     spider
add "Demo Document Finder"       "$sim_url/docfound/cgi-bin/add.cgi"       POST "http://www.docfinder.example/"  directory
add "Demo Broken Engine"         "$sim_url/notfound/cgi-bin/addurl.cgi"    POST "http://www.broken.example/"     spider
add "Demo Failing Engine"        "$sim_url/error/cgi-bin/addurl.cgi"       POST "http://www.failing.example/"    directory
add "Demo Slow Engine"           "$sim_url/slow/3000/cgi-bin/addurl.cgi"   POST "http://www.slow.example/"       spider
add "Demo Hanging Engine"        "$sim_url/hang/cgi-bin/addurl.cgi"        POST "http://www.hanging.example/"    spider
add "Demo Garbled Engine"        "$sim_url/garbage/cgi-bin/addurl.cgi"     POST "http://www.garbled.example/"    spider
add "Demo Resetting Engine"      "$sim_url/reset/cgi-bin/addurl.cgi"       POST "http://www.resetting.example/"  spider
add "Demo Refusing Engine"       "http://127.0.0.1:$refused_port/ok/addurl" POST "http://www.refusing.example/"  spider
add "Demo Secure Engine"         "https://127.0.0.1:$tls_port/ok/cgi-bin/addurl.cgi" POST "https://www.secure.example/" directory
printf '%s\n' "${names[@]}" | crlf > "$demo/data/sites.hvx"
# An IndexNow endpoint, in the catalogue but not in the demo's engine list.
printf '[SITE]\nPROTOCOL=IndexNow\nACTION=https://127.0.0.1:%s/indexnow\nMETHOD=POST\nURL=https://www.indexnow.example/\n' \
  "$tls_port" | crlf > "$demo/data/Demo IndexNow.hvx"
echo "Demo IndexNow" | crlf >> "$demo/data/sites.hvx"
rm -f "$demo/data/custeng.hvx"

# The rank check's search hosts: every engine is the simulator.
{
  awk 'BEGIN { skip = 0 } /^\[/ { skip = tolower($0) ~ /^\[rank\]/ } !skip' "$demo/data/hosts.hvx" | tr -d '\r'
  echo "[Rank]"
  for key in is yh av aol ly ex hb wc; do echo "$key=127.0.0.1:$port"; done
} | crlf > "$demo/data/hosts.hvx.new" && mv "$demo/data/hosts.hvx.new" "$demo/data/hosts.hvx"

# The demo's settings live beside it, never in the user's ~/.config.
export XDG_CONFIG_HOME="$demo/config"
hcli() { "$cli" --base "$demo" "$@"; }

# A demo site, saved as a profile (which records its address for the run).
hcli profile list | grep -qx "Halvex Demo Site" && hcli profile delete "Halvex Demo Site" >/dev/null
hcli clear >/dev/null
hcli site url1=http:// url2=www.halvex-demo.example/ title="Halvex Demo Site" \
  'desc=A site made up for trying Halvex offline.\nEvery engine here is the local simulator.' \
  category="Computer => Internet" key1="halvex demo" key2="offline" key3="engine simulator" \
  name="Demo User" email="demo@halvex-demo.example" company="Demo Company" country="Nowhere" >/dev/null
hcli profile save "Halvex Demo Site" >/dev/null
hcli englist list | grep -qx "Demo Engines" && hcli englist delete "Demo Engines" >/dev/null
hcli englist save "Demo Engines" "${names[@]}" >/dev/null

# A short time-out so the hanging engine fails soon; reports after each site;
# an error log to collect the failures (entries go only to an existing log).
hcli option HTTPTimeOut 5
hcli option AutoText 1
hcli option AutoHTML 1
# The https:// engine's certificate comes from the demo's CA.
hcli option CAFile "$demo/tls/ca.pem"
hcli errorlog clear >/dev/null 2>&1

# No sign-up window on the demo's first start.
init="$XDG_CONFIG_HOME/Tolvane/Halvex/init"
mkdir -p "$(dirname "$init")"
{ grep -v -i '^FirstTime=' "$init" 2>/dev/null || true; echo "FirstTime=0"; } > "$init.new" && mv "$init.new" "$init"
chmod 600 "$init"  # API keys are kept only in a file of its owner alone

# Two rank engines of data files at the simulator: the shipped HTML example
# on the simulator's port, and a JSON API with the simulator's key.
sed "s#http://127.0.0.1:[0-9]*/#$sim_url/#" "$src/data/rank/example-html.hvx" > "$demo/data/rank/example-html.hvx"
{
  echo "[Engine]"
  echo "URL=$sim_url/api/v1/web/search?q={phrase}&count={size}&offset={page}"
  echo "PAGESIZE=20"
  echo "MAXDEPTH=200"
  echo "FORMAT=JSON"
  echo "KEY=yes"
  echo "[JSON]"
  echo "RESULTS=/web/results"
  echo "URLFIELD=url"
  echo "[Headers]"
  echo "X-Subscription-Token={key}"
} | crlf > "$demo/data/rank/demo-api.hvx"
echo halvex-demo-key | hcli rank-engines key demo-api - 2>/dev/null

# --- run --------------------------------------------------------------------
case "$mode" in
  gui)
    echo "Starting Halvex on $demo. On the Engines tab load the engine list \"Demo Engines\""
    echo "(or \"Select All Engines\"), then press \"Submit!\" on the Submit tab. On the Ranking"
    echo "tab enter www.halvex-demo.example and a phrase, tick the \"More engines\" you like,"
    echo "then press \"Rank Site\"."
    (cd "$demo" && "$gui" --base "$demo")
    ;;
  submit)
    hcli submit --engines "list:Demo Engines" || true
    echo
    echo "== error.log"
    hcli errorlog view || true
    echo
    echo "== what the engines received ($demo/engine-sim.log)"
    cat "$demo/engine-sim.log"
    ;;
  rank)
    hcli rank --site www.halvex-demo.example --phrase "halvex demo" --depth 100 \
      --engines is,yh,av,aol,ly,ex,hb,wc,example-html,demo-api --text-report "$demo/reports/ranking.txt" || true
    echo
    echo "== the text ranking report ($demo/reports/ranking.txt)"
    cat "$demo/reports/ranking.txt"
    ;;
  indexnow)
    # A site the simulator serves over https://, with a key and a sitemap.
    site=https://127.0.0.1:$tls_port
    hcli site url1=https:// url2=127.0.0.1:$tls_port/ >/dev/null
    hcli indexnow key --new --save-file "$demo/site" >/dev/null
    {
      echo '<?xml version="1.0" encoding="UTF-8"?>'
      echo '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">'
      for page in "" about.html products.html contact.html; do
        echo "  <url><loc>$site/$page</loc><lastmod>2024-05-01</lastmod></url>"
      done
      echo "  <url><loc>http://www.elsewhere.example/</loc></url>"
      echo '</urlset>'
    } > "$demo/site/sitemap.xml"
    echo "== halvex-cli indexnow check"
    hcli indexnow check || true
    echo "== halvex-cli indexnow submit --engine 'Demo IndexNow' --sitemap $site/sitemap.xml"
    hcli indexnow submit --engine "Demo IndexNow" --sitemap "$site/sitemap.xml" || true
    echo
    echo "== what the simulator received ($demo/engine-sim.log)"
    cat "$demo/engine-sim.log"
    ;;
  cli)
    cat <<EOF

The demo base directory is ready: $demo
Its engines all point at the simulator on 127.0.0.1:$port, which keeps serving
until you press Ctrl-C here. In another terminal:

  export XDG_CONFIG_HOME='$demo/config'
  '$cli' --base '$demo' engines
  '$cli' --base '$demo' engines request 'Demo Redirecting Directory'
  '$cli' --base '$demo' submit --engines 'list:Demo Engines'
  '$cli' --base '$demo' errorlog view
  '$cli' --base '$demo' rank --site www.halvex-demo.example --phrase 'halvex demo' --depth 100
  '$cli' --base '$demo' rank --site www.halvex-demo.example --phrase 'halvex demo' --engines example-html,demo-api
  '$cli' --base '$demo' rank-engines test demo-api --phrase 'halvex demo'
  tail -f '$demo/engine-sim.log'

Reports of each run go to $demo/reports/.
EOF
    wait "$sim_pid" || true
    ;;
esac
