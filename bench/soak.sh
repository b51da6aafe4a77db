#!/usr/bin/env bash
# Soak: the scanner runs SCANS scans (default 3000) of one domain on a short interval, each
# logging an entry (MODE=entry, the domain offline) or logging nothing (MODE=quiet, the domain
# online). Between a warm-up of 100 scans and the end it reports the growth of the resident
# memory per byte of log and per scan, of the open files, threads and child processes, and of
# what the program printed on standard error.
# Targets: RSS growth <= 2.5 bytes per byte of log (entry); <= 100 KB over the scans (quiet);
# no fd, thread or child growth; standard error does not grow.
# The program runs offscreen on a session bus of its own. For a real X tray, run it with
# SOAK_PLATFORM=xcb and DISPLAY set to a display with a tray; SOAK_WATCHER=1 also starts the
# test suite's stand-in StatusNotifierItem watcher on the bus.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
mode="${MODE:-entry}"
scans="${SCANS:-3000}"
interval_ms="${INTERVAL_MS:-20}"
warmup=100

if [ -z "${SOAK_OWN_BUS:-}" ]; then
  SOAK_OWN_BUS=1 exec dbus-run-session --config-file="$here/../tests/support/session-bus.conf" \
    -- "$0" "$@"
fi

home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/config" "$home/bin"
# askOnQuit off, the interval in ms shown in seconds, sounds off, no mail.
interval_hex=$(python3 -c "import struct,sys; print(struct.pack('>d', float(sys.argv[1])).hex())" \
  "$interval_ms")
{
  printf '\x00'
  printf '%s' "$interval_hex" | xxd -r -p
  printf '\x07Seconds\x00\x00\x00\x00\x00\x00'
} > "$home/config/com.brindlecove.tarqmb.dat"
domain=up.soak.test
[ "$mode" = entry ] && domain=down.soak.test
XDG_CONFIG_HOME="$home/config" "$build/sample_database" "$domain" >/dev/null

# One line per ping, so the scans can be counted.
cat > "$home/bin/ping" <<'PING'
#!/bin/bash
echo >> "$PING_CALLS"
domain="${@: -1}"
case "$domain" in
  up*) printf 'PING %s (192.0.2.1) 56(84) bytes of data.\n64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=0.040 ms\n\n--- %s ping statistics ---\n1 packets transmitted, 1 received, 0%% packet loss, time 0ms\n' "$domain" "$domain" ;;
  *) printf 'PING %s (192.0.2.1) 56(84) bytes of data.\n\n--- %s ping statistics ---\n1 packets transmitted, 0 received, 100%% packet loss, time 0ms\n\n' "$domain" "$domain"; exit 1 ;;
esac
PING
chmod +x "$home/bin/ping"
export PING_CALLS="$home/calls"
: > "$PING_CALLS"

platform="${SOAK_PLATFORM:-offscreen}"
if [ -n "${SOAK_WATCHER:-}" ]; then
  # The watcher leaves when this script ends and its standard input reaches end of file.
  mkfifo "$home/lifeline"
  /usr/bin/python3 "$here/../tests/support/status_notifier_watcher.py" \
    --record "$home/watcher.jsonl" < "$home/lifeline" > /dev/null &
  exec 4> "$home/lifeline"
  sleep 1
  platform="$platform with a StatusNotifierItem watcher"
fi

PATH="$home/bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" \
  QT_QPA_PLATFORM="${SOAK_PLATFORM:-offscreen}" \
  "$build/tarq-scanner" 2> "$home/stderr" &
pid=$!

done_scans() { wc -l < "$PING_CALLS"; }
wait_for() {
  while [ "$(done_scans)" -lt "$1" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the scanner ended early"; exit 1; }
    sleep 0.2
  done
}
log_bytes() { stat -c %s "$home/config/com.brindlecove.tarqmb.log" 2>/dev/null || echo 0; }
status_field() { awk -v f="$1:" '$1 == f {print $2}' "/proc/$pid/status"; }
children() { ps -o pid= --ppid "$pid" | wc -l; }
open_files() { ls "/proc/$pid/fd" | wc -l; }
# The fewest over a few looks: a ping and its pipes may be there at any one moment.
fewest() {
  local least=999999 n
  for _ in 1 2 3 4 5 6 7 8; do
    n=$("$@")
    if [ "$n" -lt "$least" ]; then least=$n; fi
    sleep 0.03
  done
  echo "$least"
}
sample() {
  echo "$(status_field VmRSS) $(log_bytes) $(fewest open_files) $(status_field Threads)" \
    "$(fewest children) $(stat -c %s "$home/stderr") $(done_scans)"
}

wait_for "$warmup"
read -r rss0 log0 fds0 threads0 children0 err0 scans0 <<< "$(sample)"
started=$(date +%s.%N)
wait_for $((warmup + scans))
read -r rss1 log1 fds1 threads1 children1 err1 scans1 <<< "$(sample)"
ended=$(date +%s.%N)

awk -v r0="$rss0" -v r1="$rss1" -v l0="$log0" -v l1="$log1" -v s0="$scans0" -v s1="$scans1" \
    -v f0="$fds0" -v f1="$fds1" -v t0="$threads0" -v t1="$threads1" -v c0="$children0" \
    -v c1="$children1" -v e0="$err0" -v e1="$err1" -v mode="$mode" -v platform="$platform" \
    -v seconds="$(echo "$ended - $started" | bc)" 'BEGIN {
  scans = s1 - s0; grown = (r1 - r0) * 1024; logged = l1 - l0
  printf "%s, %s: %d scans in %.0f s; log %d -> %d bytes; RSS %.1f -> %.1f MB\n",
         mode, platform, scans, seconds, l0, l1, r0 / 1024, r1 / 1024
  if (logged > 0)
    printf "RSS growth %.0f KB: %.2f bytes per byte of log (target <= 2.5), %.0f bytes per scan\n",
           grown / 1024, grown / logged, grown / scans
  else
    printf "RSS growth %.0f KB over %d scans (target <= 100 KB), %.1f bytes per scan\n",
           grown / 1024, scans, grown / scans
  printf "open files %d -> %d, threads %d -> %d, children %d -> %d, standard error %d -> %d bytes\n",
         f0, f1, t0, t1, c0, c1, e0, e1
}'
