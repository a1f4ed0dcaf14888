#!/usr/bin/env bash
# The programs as processes, offscreen: start-up to the first picture of the window, peak resident
# memory, and the processor time and wake-ups the real tool takes while it searches for a device
# that is not there, next to the same window searching an empty simulated bus (the demo with
# QTX_DEMO_EMPTY_BUS=1) and a bare 10 Hz poll loop (bench/wakeup_floor.cpp), run in turn.
# Usage: bench/process.sh [BUILD_DIR] (default build); SEARCH_ROUNDS (default 4) and
# SEARCH_SECONDS (default 10) set the rounds and the seconds each run is measured.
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

. bench/process_figures.sh

# The three searching programs: the tool, the anchor (the same window on an empty simulated bus)
# and the floor (a bare 100 ms poll loop: what waking ten times a second costs on this host).
searcher() {  # tool | anchor | floor
  case $1 in
    tool) search_run "$seconds" "$build/qtx-gpsdo" ;;
    anchor) search_run "$seconds" env QTX_DEMO_EMPTY_BUS=1 "$build/qtx-gpsdo-demo" ;;
    floor) search_run "$seconds" "$build/bench/qtx_wakeup_floor" ;;
  esac
}

rounds=${SEARCH_ROUNDS:-4}
seconds=${SEARCH_SECONDS:-10}
echo "searching with no device, $rounds rounds of $seconds s per program, alternately" \
     "(share of one core, wake-ups/s, voluntary switches/s, threads, µs per wake-up):"
tool=() anchor=() floor=()
for round in $(seq "$rounds"); do
  # The order turns each round, so a drift of the host's load falls on all alike.
  order=(tool anchor floor)
  shift_by=$(( (round - 1) % 3 ))
  order=("${order[@]:shift_by}" "${order[@]:0:shift_by}")
  declare -A got=()
  for which in "${order[@]}"; do got[$which]=$(searcher "$which"); done
  tool+=("${got[tool]%% *}") anchor+=("${got[anchor]%% *}") floor+=("${got[floor]%% *}")
  echo "$round ${got[tool]} ${got[anchor]} ${got[floor]}" | awk '{
    printf "  round %d: qtx-gpsdo %.3f%% %.1f/s %.1f/s %d thread(s) %d µs; empty simulated bus %.3f%% %.1f/s %.1f/s %d thread(s) %d µs; bare poll loop %.3f%% %.1f/s %d µs; ratio to the bus %.2f\n",
           $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $16, ($7 > 0 ? $2 / $7 : 0) }'
  unset got
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
awk -v t="$(median "${tool[@]}")" -v a="$(median "${anchor[@]}")" -v f="$(median "${floor[@]}")" 'BEGIN {
  printf "qtx-gpsdo searching: %.3f%% of one core (median); empty simulated bus: %.3f%%, ratio %.2f; bare 10 Hz poll loop: %.3f%%\n",
         t, a, (a > 0 ? t / a : 0), f }'
