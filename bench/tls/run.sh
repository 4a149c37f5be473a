#!/usr/bin/env bash
# The HTTP client over TLS side by side with curl, both against nginx started
# here on 127.0.0.1 with a certificate of the test CA (scripts/make-test-ca.sh)
# and only TLS 1.3 with one cipher, so both speak the same protocol:
#   - GETS (500) sequential small HTTPS GETs, every one on a new connection
#     (HTTP/1.0: the server closes), our client and curl -0 each in one process;
#   - one 200 MB download to a file: our client (http_bench), the whole
#     halvex-cli http command, and curl -s -o FILE.
# Each measurement is the best of ROUNDS (3) runs. Prints the ratios.
#
# Usage: bench/tls/run.sh [BUILD_DIR]
#   BUILD_DIR defaults to build-http; configure it with -DHALVEX_BENCH=ON.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-http}
bench=$build/bench/http/http_bench
cli=$build/src/cli/halvex-cli
ROUNDS=${ROUNDS:-3}
GETS=${GETS:-500}
CIPHER=${CIPHER:-TLS_AES_256_GCM_SHA384}
for tool in "$bench" "$cli" /usr/sbin/nginx /usr/bin/curl /usr/bin/time /usr/bin/openssl; do
  [ -x "$tool" ] || { echo "missing $tool (build with -DHALVEX_BENCH=ON; scripts/install-deps.sh installs the rest)" >&2; exit 2; }
done

work=$(mktemp -d)
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 40000))
  if port_free "$p"; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

"$root/scripts/make-test-ca.sh" "$work/certs"
ca=$work/certs/ca.pem
mkdir -p "$work/www" "$work/tmp" "$work/out"
head -c 1024 /dev/urandom | base64 > "$work/www/small.html"
head -c 200M /dev/urandom > "$work/www/200m.bin"
cat > "$work/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type application/octet-stream;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$port ssl;
    root $work/www;
    ssl_certificate $work/certs/valid.pem;
    ssl_certificate_key $work/certs/valid.key;
    ssl_protocols TLSv1.3;
    ssl_conf_command Ciphersuites $CIPHER;
  }
}
CONF
/usr/sbin/nginx -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do port_free "$port" || break; sleep 0.05; done
url=https://localhost:$port

# Both really speak TLS 1.3 with that cipher.
negotiated=$(curl -s -v -o /dev/null --cacert "$ca" "$url/small.html" 2>&1 | sed -n 's/^\* SSL connection using //p')
echo "curl negotiates: $negotiated"
for _ in $(seq "$GETS"); do printf 'url = "%s/small.html"\noutput = "/dev/null"\n' "$url"; done > "$work/curl-gets.cfg"

# Runs a command under /usr/bin/time; prints "milliseconds peak-RSS-KB".
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" > "$work/stdout" 2> "$work/stderr" || {
    echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$work/rss")"
}

# Best time (and the peak memory of that run) of ROUNDS runs.
best() {
  local best_ms= best_kb= ms kb
  for _ in $(seq "$ROUNDS"); do
    rm -f "$work/out/"*
    read -r ms kb < <(measure "$@")
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; best_kb=$kb; fi
  done
  echo "$best_ms $best_kb"
}

read -r ours_gets_ms _ < <(best "$bench" gets "$url/small.html" "$GETS" "$ca")
read -r curl_gets_ms _ < <(best curl -0 -s -S -f --cacert "$ca" -K "$work/curl-gets.cfg")
read -r ours_dl_ms ours_dl_kb < <(best "$bench" download "$url/200m.bin" "$work/out/200m.bin" "$ca")
read -r cli_dl_ms cli_dl_kb < <(best sh -c '"$0" http GET "$1" --cacert "$2" --local-file "$3" >/dev/null 2>&1' \
  "$cli" "$url/200m.bin" "$ca" "$work/out/200m.bin")
read -r curl_dl_ms curl_dl_kb < <(best curl -s -S -f --cacert "$ca" -o "$work/out/200m.bin" "$url/200m.bin")

awk -v n="$GETS" -v o="$ours_gets_ms" -v c="$curl_gets_ms" \
    -v od="$ours_dl_ms" -v cd="$curl_dl_ms" -v ok="$ours_dl_kb" -v ck="$curl_dl_kb" \
    -v ld="$cli_dl_ms" -v lk="$cli_dl_kb" 'BEGIN {
  printf "small HTTPS GETs (%d, new connection each): halvex %.0f req/s, curl -0 %.0f req/s, ratio %.2f (goal >= 0.90)\n",
    n, n * 1000 / o, n * 1000 / c, c / o
  printf "200 MB HTTPS download to a file:           halvex %.0f MB/s, curl %.0f MB/s, ratio %.2f (goal >= 0.90)\n",
    200 * 1000 / od, 200 * 1000 / cd, cd / od
  printf "  the same with the whole halvex-cli http:  %.0f MB/s, ratio %.2f\n", 200 * 1000 / ld, cd / ld
  printf "peak memory, 200 MB HTTPS download:        halvex %.1f MB (halvex-cli %.1f MB), curl %.1f MB (goal < 12 MB)\n",
    ok / 1024, lk / 1024, ck / 1024
}'
