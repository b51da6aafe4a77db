#!/usr/bin/env bash
# Alerts with sound against a PulseAudio in the distribution's default configuration (its
# default.pa: on a machine without a sound card a stand-in sink, suspended after 5 s idle), as
# a desktop has it. The scanner runs once per interval in INTERVALS (seconds, default
# "1 2 3 4 5 6 7 8"), with "Sounds" on and one offline domain, for ALERTS alerts each (default 7);
# the default sink's monitor is recorded over each run's last alert. Reports per interval: the
# alerts, the streams the server was given and still holds, whether the scanner is still running,
# and the loudest sample recorded (the sound is heard when it is well above silence).
# Needs pulseaudio and pulseaudio-utils (scripts/setup test) and build/sample_database.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
intervals="${INTERVALS:-1 2 3 4 5 6 7 8}"
alerts="${ALERTS:-7}"

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server: its default configuration, with a home and runtime folder of its own.
mkdir -p "$work/server/home" "$work/server/runtime"
chmod 700 "$work/server/runtime"
HOME="$work/server/home" XDG_CONFIG_HOME="$work/server/home/.config" \
  XDG_RUNTIME_DIR="$work/server/runtime" env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY \
  pulseaudio --daemonize=no --exit-idle-time=-1 --log-target=stderr 2> "$work/server.log" &
server_pid=$!
export PULSE_SERVER="unix:$work/server/runtime/pulse/native"
for _ in $(seq 50); do pactl info > /dev/null 2>&1 && break; sleep 0.2; done
sink=$(pactl get-default-sink)
echo "PulseAudio $(pactl info | awk -F': ' '/Server Version/ {print $2}'), default sink $sink," \
  "$(pactl list short modules | awk '$2 == "module-suspend-on-idle" {print "suspend on idle " ($3 ? $3 : "(5 s)")}')"

pactl subscribe > "$work/events" 2>&1 &
made() { grep -c "'new' on sink-input" "$work/events" || true; }
held() { pactl list short sink-inputs | wc -l; }

# The stand-in ping: every domain offline, one line per call.
mkdir -p "$work/bin"
cat > "$work/bin/ping" <<'PING'
#!/bin/bash
echo >> "$PING_CALLS"
printf 'PING %s (192.0.2.1) 56(84) bytes of data.\n\n--- %s ping statistics ---\n1 packets transmitted, 0 received, 100%% packet loss, time 0ms\n\n' "${@: -1}" "${@: -1}"
exit 1
PING
chmod +x "$work/bin/ping"

loudest() {
  python3 -c 'import sys, array
data = open(sys.argv[1], "rb").read()
samples = array.array("h", data[: len(data) // 2 * 2])
print(max((abs(s) for s in samples), default=0))' "$1"
}

total=0
for interval in $intervals; do
  home="$work/home-$interval"
  mkdir -p "$home/config"
  interval_hex=$(python3 -c "import struct,sys; print(struct.pack('>d', float(sys.argv[1]) * 1000).hex())" "$interval")
  {
    printf '\x00'
    printf '%s' "$interval_hex" | xxd -r -p
    printf '\x07Seconds\x01\x00\x00\x00\x00\x00'
  } > "$home/config/com.brindlecove.tarqmb.dat"
  XDG_CONFIG_HOME="$home/config" "$build/sample_database" down.alert.test > /dev/null
  export PING_CALLS="$home/calls"
  : > "$PING_CALLS"
  made0=$(made)
  PATH="$work/bin:$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    "$build/tarq-scanner" 2> "$home/stderr" &
  pid=$!
  calls() { wc -l < "$PING_CALLS"; }
  while [ "$(calls)" -lt $((alerts - 1)) ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  sleep 0.5
  # The last alert is recorded.
  parec --device="$sink.monitor" --latency-msec=20 --raw --format=s16le --channels=1 \
    --rate=44100 > "$home/monitor.raw" &
  recorder=$!
  while [ "$(calls)" -lt "$alerts" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  sleep 3
  kill "$recorder"; wait "$recorder" 2>/dev/null || true
  if kill -0 "$pid" 2>/dev/null; then
    state=running
    kill "$pid"; wait "$pid" 2>/dev/null || true
  else
    wait "$pid" && status=0 || status=$?
    state="ENDED with status $status"
  fi
  total=$((total + $(calls)))
  echo "every ${interval} s: $(calls) alerts, $(( $(made) - made0 )) streams given, $(held) held after," \
    "scanner $state, loudest recorded sample $(loudest "$home/monitor.raw")" \
    "$(grep -h Assertion "$home/stderr" || true)"
done
echo "$total alerts in all"
