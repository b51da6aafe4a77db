#!/usr/bin/env bash
# Scan overhead: the scanner pings 200 entries of 127.0.0.1 with the real ping; the span from the
# first ping to the last is compared with a plain shell loop of the same 200 pings, in the same
# run. Both go through the same recording wrapper. Target: ratio <= 1.10.
set -euo pipefail
build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
count=200

home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/bin"
# askOnQuit off, a 2 s interval shown in seconds, sounds off, no mail.
printf '\x00\x40\x9f\x40\x00\x00\x00\x00\x00\x07Seconds\x00\x00\x00\x00\x00\x00' \
  > "$home/config/com.brindlecove.tarqmb.dat"
XDG_CONFIG_HOME="$home/config" "$build/sample_database" $(yes 127.0.0.1 | head -n "$count") \
  >/dev/null

cat > "$home/bin/ping" <<WRAP
#!/bin/bash
date +%s%N >> "\$PING_STAMPS"
exec /usr/bin/ping "\$@"
WRAP
chmod +x "$home/bin/ping"

span() { awk 'NR == 1 {first = $1} {last = $1} END {printf "%.3f", (last - first) / 1e9}' "$1"; }

# The shell loop.
export PING_STAMPS="$home/loop"
for _ in $(seq "$count"); do PATH="$home/bin:$PATH" ping -c1 -- 127.0.0.1 >/dev/null; done
loop=$(span "$home/loop")

# The scanner: its first scan starts 2 s after launch.
export PING_STAMPS="$home/scanner"
PATH="$home/bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
  "$build/tarq-scanner" 2>/dev/null &
pid=$!
for _ in $(seq 600); do
  [ -f "$home/scanner" ] && [ "$(wc -l < "$home/scanner")" -ge "$count" ] && break
  sleep 0.1
done
sleep 0.5
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
lines=$(wc -l < "$home/scanner")
[ "$lines" -ge "$count" ] || { echo "the scanner pinged only $lines of $count"; exit 1; }
scanner=$(span <(head -n "$count" "$home/scanner"))

awk -v s="$scanner" -v l="$loop" -v n="$count" 'BEGIN {
  printf "%d pings of 127.0.0.1: scanner %.3f s, shell loop %.3f s, ratio %.3f (target <= 1.10)\n",
         n, s, l, s / l
}'
