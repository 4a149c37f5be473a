#!/usr/bin/env bash
# The HTTP client side by side with curl in HTTP/1.0 mode (curl -0), both
# against nginx started here on 127.0.0.1 with a temporary configuration:
#   - GETS (2000) sequential GETs of a small page, one process each, every
#     request on a new connection (HTTP/1.0: the server closes);
#   - one 200 MB download to a file;
#   - one 1 GB download to a file, to show that memory stays flat;
#   - the 200 MB download by the whole halvex-cli process, its body to
#     standard output (sent to /dev/null), with --local-file /dev/null and
#     with --local-file to a file, against curl -0 -s -o /dev/null (and the
#     file against curl writing the file).
# Each measurement is the best of ROUNDS (3) runs. Prints the ratios.
#
# Usage: bench/http/run.sh [BUILD_DIR]
#   BUILD_DIR defaults to build-http; configure it with -DHALVEX_BENCH=ON.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-http}
bench=$build/bench/http/http_bench
cli=$build/src/cli/halvex-cli
ROUNDS=${ROUNDS:-3}
GETS=${GETS:-2000}
for tool in "$bench" "$cli" /usr/sbin/nginx /usr/bin/curl /usr/bin/time; do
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

mkdir -p "$work/www" "$work/tmp" "$work/out"
# The null device given to --local-file. As root, a node of our own in $work:
# a client that replaced its target instead of writing to it could then never
# replace the system's /dev/null.
nulldev=/dev/null
if [ "$(id -u)" = 0 ]; then
  nulldev=$work/null
  mknod -m 666 "$nulldev" c 1 3 2>/dev/null && (: > "$nulldev") 2>/dev/null || nulldev=
fi
head -c 1024 /dev/urandom | base64 > "$work/www/small.html"
head -c 200M /dev/urandom > "$work/www/200m.bin"
truncate -s 1G "$work/www/1g.bin"
cat > "$work/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  default_type application/octet-stream;
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
/usr/sbin/nginx -p "$work" -e "$work/error.log" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do port_free "$port" || break; sleep 0.05; done
url=http://127.0.0.1:$port

for _ in $(seq "$GETS"); do printf 'url = "%s/small.html"\noutput = "/dev/null"\n' "$url"; done > "$work/curl-gets.cfg"

# Runs a command under /usr/bin/time; prints "milliseconds peak-RSS-KB".
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" > "${OUT:-$work/stdout}" 2> "$work/stderr" || {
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

read -r ours_gets_ms _ < <(best "$bench" gets "$url/small.html" "$GETS")
read -r curl_gets_ms _ < <(best curl -0 -s -S -f -K "$work/curl-gets.cfg")
read -r ours_dl_ms ours_dl_kb < <(best "$bench" download "$url/200m.bin" "$work/out/200m.bin")
read -r curl_dl_ms curl_dl_kb < <(best curl -0 -s -S -f -o "$work/out/200m.bin" "$url/200m.bin")
read -r ours_gb_ms ours_gb_kb < <(ROUNDS=1 best "$bench" download "$url/1g.bin" "$work/out/1g.bin")
read -r curl_null_ms _ < <(OUT=/dev/null best curl -0 -s -S -f -o /dev/null "$url/200m.bin")
read -r cli_out_ms cli_out_kb < <(OUT=/dev/null best "$cli" http GET "$url/200m.bin")
cli_null_ms=0 cli_null_kb=0
[ -z "$nulldev" ] || read -r cli_null_ms cli_null_kb < <(best "$cli" http GET "$url/200m.bin" --local-file "$nulldev")
read -r cli_file_ms cli_file_kb < <(best "$cli" http GET "$url/200m.bin" --local-file "$work/out/200m.bin")

awk -v n="$GETS" -v o="$ours_gets_ms" -v c="$curl_gets_ms" \
    -v od="$ours_dl_ms" -v cd="$curl_dl_ms" -v ok="$ours_dl_kb" -v ck="$curl_dl_kb" \
    -v og="$ours_gb_ms" -v gk="$ours_gb_kb" \
    -v cn="$curl_null_ms" -v co="$cli_out_ms" -v cok="$cli_out_kb" -v cf="$cli_file_ms" -v cfk="$cli_file_kb" \
    -v cln="$cli_null_ms" -v clk="$cli_null_kb" 'BEGIN {
  printf "small GETs (%d, new connection each): halvex %.0f req/s, curl -0 %.0f req/s, ratio %.2f (goal >= 0.90)\n",
    n, n * 1000 / o, n * 1000 / c, c / o
  printf "200 MB download to a file:            halvex %.0f MB/s, curl -0 %.0f MB/s, ratio %.2f (goal >= 0.90)\n",
    200 * 1000 / od, 200 * 1000 / cd, cd / od
  printf "peak memory, 200 MB download:          halvex %.1f MB, curl -0 %.1f MB (goal < 10 MB)\n", ok / 1024, ck / 1024
  printf "1 GB download to a file:               halvex %.0f MB/s, peak memory %.1f MB\n", 1024 * 1000 / og, gk / 1024
  printf "halvex-cli http, 200 MB to stdout:     %.0f MB/s, curl -0 -o /dev/null %.0f MB/s, ratio %.2f (goal >= 0.90), peak %.1f MB\n",
    200 * 1000 / co, 200 * 1000 / cn, cn / co, cok / 1024
  if (cln > 0)
    printf "halvex-cli http --local-file /dev/null: %.0f MB/s, curl -0 -o /dev/null %.0f MB/s, ratio %.2f (goal >= 0.90), peak %.1f MB\n",
      200 * 1000 / cln, 200 * 1000 / cn, cn / cln, clk / 1024
  else
    printf "halvex-cli http --local-file /dev/null: not measured (no null device of our own could be made)\n"
  printf "halvex-cli http --local-file FILE:     %.0f MB/s, ratio %.2f to curl -o /dev/null, %.2f to curl -o FILE, peak %.1f MB\n",
    200 * 1000 / cf, cn / cf, cd / cf, cfk / 1024
}'
