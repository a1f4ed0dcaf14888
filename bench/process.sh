#!/usr/bin/env bash
# The programs as processes, offscreen: start-up to the first picture of the window, peak resident
# memory, and the processor time the real tool takes while it searches for a device that is not
# there. Usage: bench/process.sh [BUILD_DIR] (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now_ns() { date +%s%N; }

# Start-up to first picture: the demo grabs its window as soon as the event loop runs, then quits.
echo "start-up to the first picture (qtx-gpsdo-demo, process start to exit, ms):"
times=()
for run in 1 2 3 4 5 6 7; do
  start=$(now_ns)
  QTX_DEMO_SCREENSHOT="$tmp/shot.png" QTX_DEMO_QUIT_AFTER_MS=0 "$build/qtx-gpsdo-demo" >/dev/null 2>&1
  times+=($(( ($(now_ns) - start) / 1000000 )))
done
printf '  runs: %s\n' "${times[*]}"
printf '  median: %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)"

# Peak resident memory and processor time over a few seconds of running.
watch_process() {  # name seconds command...
  local name=$1 seconds=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$! peak=0 cpu=0 settled=""
  local start=$(now_ns)
  local end=$(( start + seconds * 1000000000 ))
  while [ "$(now_ns)" -lt "$end" ] && kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    # Time on a processor in ns, summed over the threads (the first field of each schedstat;
    # /proc/PID/stat counts in 10 ms ticks, too coarse here); counted from 1 s on.
    now=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }')
    [ "$now" -gt 0 ] && cpu=$now
    if [ -z "$settled" ] && [ $(( $(now_ns) - start )) -ge 1000000000 ]; then settled=$cpu; fi
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v n="$name" -v s="$seconds" -v kb="$peak" -v c="$(( cpu - ${settled:-0} ))" \
      -v hz=1000000000 'BEGIN {
    printf "%s: peak resident %.1f MB; after start-up %.4f s of processor in %d s (%.3f%% of one core)\n",
           n, kb / 1024, c / hz, s - 1, 100 * c / hz / (s - 1) }'
}

watch_process "qtx-gpsdo-demo (two simulated devices streaming)" 11 \
  env QTX_DEMO_QUIT_AFTER_MS=60000 "$build/qtx-gpsdo-demo"
watch_process "qtx-gpsdo (no device attached: searching)" 11 "$build/qtx-gpsdo"
