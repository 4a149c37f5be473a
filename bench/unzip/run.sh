#!/usr/bin/env bash
# Unpacking an archive of FILES (2000) engine definition files into an empty
# folder, whole processes, best and median of ROUNDS (7) runs each:
#   - bench_unzip (the archive scan, then the unzip library loaded with
#     dlopen for one extraction: what the update does) against unzip -o -q;
#   - the whole update, halvex-cli update from nginx on 127.0.0.1 (download,
#     scan, unpack, delete, catalogue read again), against curl -0 followed
#     by unzip -o -q and rm, for comparison only.
# Prints the ratios; the goal for the unpacking is within 1.5x of unzip.
#
# Usage: bench/unzip/run.sh [BUILD_DIR]
#   BUILD_DIR defaults to build-bench; configure it with -DHALVEX_BENCH=ON.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-bench}
bench=$build/bench/unzip/bench_unzip
cli=$build/src/cli/halvex-cli
ROUNDS=${ROUNDS:-7}
FILES=${FILES:-2000}
for tool in "$bench" "$cli" /usr/bin/unzip /usr/sbin/nginx /usr/bin/curl python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (build with -DHALVEX_BENCH=ON; scripts/install-deps.sh installs the rest)" >&2; exit 2; }
done
[ -f "$(dirname "$bench")/libhvunzip.so" ] || { echo "missing libhvunzip.so beside $bench" >&2; exit 2; }

work=$(mktemp -d)
nginx_pid=
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The archive: FILES definition files of about 1.5 KB each, deflated, and
# the engine index.
mkdir -p "$work/www/halvex/engines" "$work/tmp"
python3 - "$work/www/halvex/engines/hveng.zip" "$FILES" <<'PY'
import sys, zipfile, random
path, count = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
names = []
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(count):
        name = "Engine %04d" % i
        names.append(name)
        fields = "".join("%s=f%d_%d\r\n" % (k, i, rnd.randrange(1000)) for k in
                         ("URL", "TITLE", "NAME", "EMAIL", "COMPANY", "ADDRESS", "CITY", "STATE", "ZIP",
                          "COUNTRY", "PHONE", "FAX", "DESC", "KEYWORDS", "category"))
        cats = "".join("%d=%d\r\n" % (c, rnd.randrange(100000)) for c in range(0, 137, 2))
        site = "ACTION=http://submit%d.example/cgi-bin/add.cgi\r\nMETHOD=POST\r\nURL=http://www%d.example/\r\n" % (i, i)
        z.writestr(name + ".hvx", "[Fields]\r\n" + fields + "[Categories]\r\n" + cats + "[SITE]\r\n" + site)
    z.writestr("sites.hvx", "\r\n".join(names) + "\r\n")
PY
archive=$work/www/halvex/engines/hveng.zip

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=
for _ in $(seq 50); do
  p=$((20000 + RANDOM % 40000))
  if port_free "$p"; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }
cat > "$work/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
  access_log off;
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
url=http://127.0.0.1:$port/halvex/engines/hveng.zip

# A base directory for halvex-cli; its data/ is emptied before every run.
base=$work/base
mkdir -p "$base/sites" "$work/config"
prepare() {
  rm -rf "$work/out" "$base/data" "$base/hveng.zip"
  mkdir -p "$work/out" "$base/data"
  printf 'Arts\r\n' > "$base/data/categories.hvx"
  printf '[VERSION]\r\nversion=2.35\r\n' > "$base/data/hvversion.hvx"
}

# Milliseconds of one run of the command (its output thrown away).
measure() {
  prepare
  local start end
  start=$(date +%s%N)
  "$@" > "$work/stdout" 2> "$work/stderr" || { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

# "best median" of ROUNDS runs.
runs() {
  local all=()
  for _ in $(seq "$ROUNDS"); do all+=("$(measure "$@")"); done
  printf '%s\n' "${all[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'
}

read -r ours_best ours_med < <(runs "$bench" "$archive" "$work/out")
[ "$(ls "$work/out" | wc -l)" -eq $((FILES + 1)) ] || { echo "bench_unzip wrote $(ls "$work/out" | wc -l) files" >&2; exit 1; }
read -r unzip_best unzip_med < <(runs unzip -o -q "$archive" -d "$work/out")
read -r cli_best cli_med < <(runs env XDG_CONFIG_HOME="$work/config" "$cli" --base "$base" update --url "$url")
[ "$(ls "$base/data" | wc -l)" -eq $((FILES + 3)) ] || { echo "halvex-cli update wrote $(ls "$base/data" | wc -l) files" >&2; exit 1; }
read -r peer_best peer_med < <(runs sh -c "cd '$base' && curl -0 -s -S -f -o hveng.zip '$url' && unzip -o -q hveng.zip -d data && rm hveng.zip")

awk -v n="$FILES" -v ob="$ours_best" -v om="$ours_med" -v ub="$unzip_best" -v um="$unzip_med" \
    -v cb="$cli_best" -v cm="$cli_med" -v pb="$peer_best" -v pm="$peer_med" 'BEGIN {
  printf "unpacking %d files:  bench_unzip %d ms (median %d), unzip -o -q %d ms (median %d), ratio %.2f (median %.2f; goal <= 1.50)\n",
    n, ob, om, ub, um, ob / ub, om / um
  printf "whole update:        halvex-cli update %d ms (median %d), curl + unzip + rm %d ms (median %d), ratio %.2f (median %.2f)\n",
    cb, cm, pb, pm, cb / pb, cm / pm
}'
