#!/usr/bin/env bash
# Instructions per byte of each framing loop under callgrind: a figure that does not depend on the
# machine's load or clock. Usage: bench/callgrind.sh [BUILD_DIR] (default build). The loops run on
# the ordinary capture, and the window's framing and the plain scanner again on the noisy-line one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/bench/qtx_ubx_instructions"
[ -x "$program" ] || { echo "build $program first: cmake --build $build --target qtx_ubx_instructions" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

declare -A collect=([reports]=frame_reports [window]=parse_window [baseline]=parse_baseline
                    [gpsd]=parse_gpsd)
printf '%-16s %14s %12s %10s\n' loop instructions bytes per_byte
for run in reports window baseline gpsd reports:noisy baseline:noisy; do
  loop=${run%%:*}
  capture=${run#"$loop"}
  capture=${capture#:}
  # Only the loop's own call is counted: capture building and start-up are left out.
  if ! report=$(valgrind --tool=callgrind --callgrind-out-file="$out/$loop$capture.out" \
      --toggle-collect="qtx_bench_${collect[$loop]}" "$program" "$loop" $capture 2>/dev/null); then
    printf '%-16s %14s\n' "$run" "not built"
    continue
  fi
  bytes=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' <<<"$report")
  instructions=$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$out/$loop$capture.out")
  printf '%-16s %14s %12s %10s\n' "$run" "$instructions" "$bytes" \
    "$(awk -v i="$instructions" -v b="$bytes" 'BEGIN { printf "%.2f", i / b }')"
done
