#!/usr/bin/env bash
# The long-running commands as processes: processor time and wake-ups of `serve` (one simulated
# device whose receiver reports once a second) and of `watch` on the same device, next to the
# same commands of an anchor build (the tree before reads followed the device) and, for serve,
# gpsd reading serve's link, run in turn round by round.
# Usage: bench/serve_process.sh BUILD_DIR ANCHOR_BUILD_DIR; ROUNDS (default 3) and SECONDS_EACH
# (default 10) set the rounds and the seconds each run is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build dir}
anchor=${2:?anchor build dir}
rounds=${ROUNDS:-3}
seconds=${SECONDS_EACH:-10}
export SETTLE_SECONDS=3  # attach, the receiver's first epochs
. bench/process_figures.sh
tmp=$(mktemp -d)
serve_pid=""
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
serial=QTX8A10473
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

serve_of() { echo "$1/qtx-gpsdoctl --simulate serve --serial $serial --pty $tmp/link-$2"; }
watch_of() { echo "$1/qtx-gpsdoctl --simulate watch --serial $serial"; }

# gpsd on the link of a serve that runs meanwhile (not measured).
gpsd_run() {
  $(serve_of "$build" gpsd) >/dev/null 2>&1 &
  serve_pid=$!
  sleep 1
  local figures
  figures=$(search_run "$seconds" gpsd -N -b -n -S "$(free_port)" -F "$tmp/gpsd.sock" "$tmp/link-gpsd")
  kill "$serve_pid" 2>/dev/null || true
  wait "$serve_pid" 2>/dev/null || true
  serve_pid=""
  echo "$figures"
}

row() {  # label figures
  echo "$2" | awk -v l="$1" '{ printf "  %-22s %.4f%% of a core = %.3f ms/s, %.1f wake-ups/s, %d thread(s), %d µs per wake-up\n",
                                 l, $1, $1 * 10, $2, $4, $5 }'
}

echo "one simulated device at 1 Hz, $rounds rounds of $seconds s per program, in turn:"
declare -A all=()
for round in $(seq "$rounds"); do
  echo " round $round:"
  for which in serve-anchor serve watch-anchor watch gpsd; do
    case $which in
      serve) got=$(search_run "$seconds" $(serve_of "$build" now)) ;;
      serve-anchor) got=$(search_run "$seconds" $(serve_of "$anchor" anchor)) ;;
      watch) got=$(search_run "$seconds" $(watch_of "$build")) ;;
      watch-anchor) got=$(search_run "$seconds" $(watch_of "$anchor")) ;;
      gpsd) if command -v gpsd >/dev/null; then got=$(gpsd_run); else continue; fi ;;
    esac
    row "$which" "$got"
    all[$which]+="$got"$'\n'
  done
done
echo "medians:"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
for which in serve-anchor serve watch-anchor watch gpsd; do
  [ -n "${all[$which]:-}" ] || continue
  cpu=$(printf '%s' "${all[$which]}" | awk '{ print $1 }' | median)
  wakes=$(printf '%s' "${all[$which]}" | awk '{ print $2 }' | median)
  awk -v l="$which" -v c="$cpu" -v w="$wakes" 'BEGIN { printf "  %-22s %.3f ms/s, %.1f wake-ups/s\n", l, c * 10, w }'
done
