#!/usr/bin/env bash
# Halvex's SMTP client side by side with Python's smtplib: one message with a
# 10 MB body (lines of 76 characters) to the real SMTP server aiosmtpd,
# started here on 127.0.0.1 and keeping nothing. Halvex sends it with
# "halvex-cli mail --body-file", a whole process with its session start and
# close; smtplib sends the same bytes from a python3 process. Each figure is
# the best of ROUNDS (5) runs; peak memory is the maximum resident set size
# reported by /usr/bin/time. With TLS=1 both encrypt with STARTTLS (the test
# CA of scripts/make-test-ca.sh) and sign in with AUTH PLAIN first.
#
# Usage: [TLS=1] bench/mail/run.sh [BUILD_DIR]
#   BUILD_DIR defaults to build (any build with halvex-cli will do).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cli=$build/src/cli/halvex-cli
ROUNDS=${ROUNDS:-5}
BODY_MB=${BODY_MB:-10}
TLS=${TLS:-0}
for tool in "$cli" /usr/bin/python3 /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build halvex-cli; scripts/install-deps.sh installs the rest)" >&2; exit 2; }
done
/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null || { echo "missing python3-aiosmtpd (scripts/install-deps.sh)" >&2; exit 2; }

work=$(mktemp -d)
sink_pid=
cleanup() {
  if [ -n "$sink_pid" ]; then kill "$sink_pid" 2>/dev/null || true; wait "$sink_pid" 2>/dev/null || true; fi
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

sink_tls=() smtplib_tls=()
if [ "$TLS" = 1 ]; then
  bash "$root/scripts/make-test-ca.sh" "$work/ca" >/dev/null
  sink_tls=(--starttls "$work/ca/valid.pem" "$work/ca/valid.key" --user bench --password "bench secret")
  smtplib_tls=("$work/ca/ca.pem" bench "bench secret")
fi
/usr/bin/python3 "$root/tests/core/mail/smtp_sink.py" "$port" - "${sink_tls[@]}" >"$work/sink.log" 2>&1 &
sink_pid=$!
for _ in $(seq 100); do port_free "$port" || break; sleep 0.05; done
port_free "$port" && { echo "the SMTP server did not start:" >&2; cat "$work/sink.log" >&2; exit 1; }

# The body: BODY_MB megabytes of lines of 76 characters, ended by CR LF.
head -c $((BODY_MB * 1024 * 1024 * 3 / 4 * 76 / 78)) /dev/urandom | base64 -w 76 | sed 's/$/\r/' >"$work/body.txt"
body_bytes=$(stat -c %s "$work/body.txt")

# A base directory and settings for halvex-cli.
base=$work/base
mkdir -p "$base/data" "$base/sites" "$work/config/Tolvane/Halvex"
printf 'Arts\r\n' >"$base/data/categories.hvx"
: >"$base/data/sites.hvx"
printf '[VERSION]\r\nversion=2.35\r\n' >"$base/data/hvversion.hvx"
: >"$base/sites/custmsg.hvx"
printf 'SMTPServer=127.0.0.1:%s\nEMAILaddr=bench@example.com\n' "$port" >"$work/config/Tolvane/Halvex/init"
[ "$TLS" = 1 ] && printf 'CAFile=%s\nSMTPUser=bench\n' "$work/ca/ca.pem" >>"$work/config/Tolvane/Halvex/init"

# best_of LABEL COMMAND...: the best wall time (s) and the largest peak memory (KB).
best_of() {
  local best= peak=0
  for _ in $(seq "$ROUNDS"); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    read -r t m <"$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak"
}

read -r h_time h_mem < <(XDG_CONFIG_HOME=$work/config HALVEX_SMTP_PASSWORD="bench secret" best_of "$cli" --base "$base" mail --to to@example.org --body-file "$work/body.txt")
read -r p_time p_mem < <(best_of /usr/bin/python3 "$here/smtplib_send.py" 127.0.0.1 "$port" bench@example.com to@example.org "$work/body.txt" "${smtplib_tls[@]}")

echo "message body: $body_bytes bytes"
printf 'halvex-cli mail: %ss, peak %s KB (%.2fx the body)\n' "$h_time" "$h_mem" "$(awk "BEGIN{print $h_mem*1024/$body_bytes}")"
printf 'python3 smtplib: %ss, peak %s KB\n' "$p_time" "$p_mem"
printf 'time ratio halvex/smtplib: %.2f (goal: at most 2)\n' "$(awk "BEGIN{print $h_time/$p_time}")"
