#!/usr/bin/env bash
# Starts the scanner offscreen with a settings file present, leaves it idle, and reports its
# resident and proportional memory (RSS, PSS) and the CPU time it used while idle, beside the
# same figures for a bare tray program (bench/tray_reference: a QSystemTrayIcon with a QMenu)
# run at the same time, the reference the scanner's own cost is measured against.
# Targets: RSS <= 40 MB, CPU <= 0.05 s over the idle period.
#   bench/idle.sh [PROGRAM [REFERENCE]]   (defaults: build/tarq-scanner, build/bench/tray_reference)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${1:-$here/../build/tarq-scanner}"
reference="${2:-$here/../build/bench/tray_reference}"
idle_seconds="${IDLE_SECONDS:-30}"

home=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$home"' EXIT
mkdir -p "$home/config"
# askOnQuit off, ten minutes, "Minutes", sounds on, no mail.
printf '\x00\x41\x22\x4f\x80\x00\x00\x00\x00\x07Minutes\x01\x00\x00\x00\x00\x00' \
  > "$home/config/com.brindlecove.tarqmb.dat"

HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen "$program" 2>/dev/null &
pid=$!
pids+=("$pid")
ref_pid=
if [ -x "$reference" ]; then
  QT_QPA_PLATFORM=offscreen "$reference" 2>/dev/null &
  ref_pid=$!
  pids+=("$ref_pid")
else
  echo "no reference program at $reference (build with -DTARQ_BUILD_BENCH=ON)" >&2
fi
sleep 2  # start-up done

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
before=$(cpu "$pid")
sleep "$idle_seconds"
after=$(cpu "$pid")

awk -v b="$before" -v a="$after" -v t="$ticks" -v r="$(rss_kb "$pid")" -v p="$(pss_kb "$pid")" \
  -v s="$idle_seconds" 'BEGIN {
  printf "scanner   idle for %d s: RSS %.1f MB (target <= 40), PSS %.1f MB, CPU %.3f s (target <= 0.05)\n",
         s, r / 1024, p / 1024, (a - b) / t
}'
if [ -n "$ref_pid" ]; then
  awk -v r="$(rss_kb "$ref_pid")" -v p="$(pss_kb "$ref_pid")" -v sr="$(rss_kb "$pid")" \
    -v sp="$(pss_kb "$pid")" 'BEGIN {
    printf "reference (bare tray icon and menu): RSS %.1f MB, PSS %.1f MB; scanner/reference: RSS %.2f, PSS %.2f\n",
           r / 1024, p / 1024, sr / r, sp / p
  }'
fi
