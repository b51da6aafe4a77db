#!/usr/bin/env bash
# Starts the scanner offscreen with a settings file present, leaves it idle, and reports its
# resident memory and the CPU time it used while idle.
# Targets: RSS <= 40 MB, CPU <= 0.05 s over the idle period.
set -euo pipefail
program="${1:-$(dirname "$0")/../build/tarq-scanner}"
idle_seconds="${IDLE_SECONDS:-30}"

home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/config"
# askOnQuit off, ten minutes, "Minutes", sounds on, no mail.
printf '\x00\x41\x22\x4f\x80\x00\x00\x00\x00\x07Minutes\x01\x00\x00\x00\x00\x00' \
  > "$home/config/com.brindlecove.tarqmb.dat"

HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen "$program" 2>/dev/null &
pid=$!
sleep 2  # start-up done

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(cpu)
sleep "$idle_seconds"
after=$(cpu)
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")

awk -v b="$before" -v a="$after" -v t="$ticks" -v r="$rss_kb" -v s="$idle_seconds" 'BEGIN {
  printf "idle for %d s: RSS %.1f MB (target <= 40), CPU %.3f s (target <= 0.05)\n",
         s, r / 1024, (a - b) / t
}'
