#!/usr/bin/env bash
# The receiver as a time source, measured in one run: serve --simulate feeding chronyd through
# --chrony-sock and --ntp-shm, next to the anchor, gpsd taking the same bytes at the same
# instants as a network source (gpsd gives NTP shared memory to no pseudo-terminal) and feeding
# chronyd through its own shared memory. Every chronyd is the test's own: -x (the clock is never
# touched), port 0, no command port but a private socket, its folder, stopped by its PID.
#   1. calibrate on the simulated latency (QTX_SIMULATE_LATENCY_MS, default 40, jitter 2 ms);
#   2. serve with that --time-offset, three chronyd (SOCK, SHM, gpsd's SHM): seconds until each
#      selects its source, then the offsets chronyd logs for MEASURE_SECONDS: median, 10-90 %;
#   3. RESTARTS (default 10) restarts of serve: the median SOCK offset of each run, with the
#      jitter (RESTART_SECONDS each, default 30) and without (STEADY_RESTART_SECONDS, 12).
# Usage: bench/timesource.sh BUILD_DIR (as root: gpsd writes NTP units 0 and 1 only as root).
# Prints a Markdown table for bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?build dir}" && pwd)
latency_ms=${QTX_SIMULATE_LATENCY_MS:-40}
jitter_ms=${QTX_SIMULATE_JITTER_MS:-2}
calibrate_seconds=${CALIBRATE_SECONDS:-60}
measure_seconds=${MEASURE_SECONDS:-120}
restarts=${RESTARTS:-10}
restart_seconds=${RESTART_SECONDS:-30}
export QTX_SIMULATE_LATENCY_MS=$latency_ms QTX_SIMULATE_JITTER_MS=$jitter_ms
serial=QTX8A10473
ctl=$build/qtx-gpsdoctl
tmp=$(mktemp -d)  # private (0700), as chronyd wants its socket folders
pids=()
serve_pid=""
shm_unit=""
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The segments this run made: serve's unit and gpsd's client segment.
  [ -n "$shm_unit" ] && ipcrm -M $((0x4e545030 + shm_unit)) 2>/dev/null || true
  ipcrm -M "$gpsd_key" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
now() { date +%s.%N; }
# A unit with no segment yet.
for unit in $(seq $((100 + $$ % 100)) 255); do
  if ! ipcs -m | awk '{print $1}' | grep -qi "^$(printf '0x%08x' $((0x4e545030 + unit)))$"; then shm_unit=$unit; break; fi
done
gpsd_key=$(printf '0x%08x' $((0x47500000 + $$ % 65536)))

# 1. Calibration.
calibration=$("$ctl" calibrate --simulate --serial $serial --duration "$calibrate_seconds" --json)
offset=$(python3 -c 'import json,sys; print("%.6f" % json.loads(sys.argv[1])["offset_s"])' "$calibration")
calibrated_ms=$(python3 -c 'import json,sys; d=json.loads(sys.argv[1]); print("%.3f %.3f" % (d["delay_median_s"]*1e3, d["delay_spread_s"]*1e3))' "$calibration")

# chronyd NAME REFCLOCK-LINE: started in its own folder; logs every refclock sample.
start_chronyd() {
  local dir=$tmp/chrony-$1
  mkdir -m 700 "$dir"
  cat > "$dir/chrony.conf" <<CONF
port 0
cmdport 0
bindcmdaddress $dir/chronyd.sock
pidfile $dir/chronyd.pid
logdir $dir
log refclocks
$2
CONF
  chronyd -x -d -u root -f "$dir/chrony.conf" > /dev/null 2> "$dir/chronyd.log" &
  pids+=($!)
}
start_serve() {
  "$ctl" serve --simulate --serial $serial --pty "$tmp/link" --chrony-sock "$tmp/chrony-sock/refclock.sock" \
    --ntp-shm "$shm_unit" --time-offset "$offset" > /dev/null 2>> "$tmp/serve.log" &
  serve_pid=$!
}
# Seconds from $2 until chronyd NAME logged that it selected its source, or "never".
selected_after() {
  local line
  line=$(grep -m1 "Selected source" "$tmp/chrony-$1/chronyd.log" || true)
  [ -z "$line" ] && { echo never; return; }
  python3 -c 'import sys, datetime
stamp = datetime.datetime.strptime(sys.argv[1][:20], "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=datetime.timezone.utc)
print("%.0f" % max(0, stamp.timestamp() - float(sys.argv[2])))' "$line" "$2"
}
# Median and 10-90 % of the raw offsets chronyd NAME logged in the window [FROM, TO) (Unix s),
# in ms: reference minus host clock, as chronyd logs it (chronyc sources shows the other sign).
offsets_ms() {
  python3 - "$tmp/chrony-$1/refclocks.log" "$2" "$3" <<'PY'
import datetime, statistics, sys
path, start, end = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
values = []
for line in open(path):
    f = line.split()
    if len(f) < 8 or not f[0][:1].isdigit() or f[6] == "-":  # "-": the filter's own lines
        continue
    t = datetime.datetime.strptime(f[0] + " " + f[1][:8], "%Y-%m-%d %H:%M:%S").replace(tzinfo=datetime.timezone.utc).timestamp()
    if start <= t < end:
        values.append(float(f[6]) * 1e3)  # the raw offset column
values.sort()
def q(p):
    x = p * (len(values) - 1); i = int(x); j = min(i + 1, len(values) - 1)
    return values[i] + (values[j] - values[i]) * (x - i)
if not values:
    print("nan nan nan 0")
else:
    print("%.3f %.3f %.3f %d" % (q(0.5), q(0.1), q(0.9), len(values)))
PY
}

# The median, in ms, of serve's SOCK sample minus gpsd's for the same epoch in [FROM, TO): both
# took the same bytes at the same instants, so the simulated jitter cancels and what is left is
# where each stamps the arrival (and serve's --time-offset).
paired_ms() {
  python3 - "$tmp/chrony-sock/refclocks.log" "$tmp/chrony-gpsd/refclocks.log" "$1" "$2" "$latency_ms" <<'PY'
import datetime, statistics, sys
start, end, latency = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]) / 1e3
def samples(path):
    out = {}
    for line in open(path):
        f = line.split()
        if len(f) < 8 or not f[0][:1].isdigit() or f[6] == "-":
            continue
        t = datetime.datetime.strptime(f[0] + " " + f[1], "%Y-%m-%d %H:%M:%S.%f").replace(tzinfo=datetime.timezone.utc).timestamp()
        if start <= t < end:
            out[round(t - latency)] = float(f[6]) * 1e3  # by the epoch's whole second
    return out
ours, anchor = samples(sys.argv[1]), samples(sys.argv[2])
common = sorted(set(ours) & set(anchor))
print("%.3f %d" % (statistics.median(ours[e] - anchor[e] for e in common), len(common)) if common else "nan 0")
PY
}

# 2. serve, the anchor and the three chronyd, started together.
relay_port=$(free_port)
start_chronyd sock "refclock SOCK $tmp/chrony-sock/refclock.sock refid QSCK poll 0 filter 2"
start_chronyd shm "refclock SHM $shm_unit refid QSHM poll 0 filter 2"
start_chronyd gpsd "refclock SHM 0 refid GPSD poll 0 filter 2"
sleep 0.5
started=$(now)
start_serve
while [ ! -L "$tmp/link" ]; do sleep 0.05; done
python3 bench/pty_to_tcp.py "$tmp/link" "$relay_port" > /dev/null 2>&1 &
pids+=($!)
sleep 0.2
GPSD_SHM_KEY=$gpsd_key gpsd -N -b -n -S "$(free_port)" -F "$tmp/gpsd.sock" "tcp://127.0.0.1:$relay_port" > /dev/null 2>&1 &
pids+=($!)
sleep "$measure_seconds"
ended=$(now)
settle=$(python3 -c "print($started + 20)")  # the sources selected, chronyd's filters full
read -r sock_med sock_p10 sock_p90 sock_n <<< "$(offsets_ms sock "$settle" "$ended")"
read -r shm_med shm_p10 shm_p90 shm_n <<< "$(offsets_ms shm "$settle" "$ended")"
read -r gpsd_med gpsd_p10 gpsd_p90 gpsd_n <<< "$(offsets_ms gpsd "$settle" "$ended")"
sel_sock=$(selected_after sock "$started")
sel_shm=$(selected_after shm "$started")
sel_gpsd=$(selected_after gpsd "$started")

# 3. Restarts of serve, chronyd (SOCK) running on: with the jitter (each median carries the
# sampling noise of a ±J ms draw) and without it (what a restart itself moves).
# restart_medians JITTER SECONDS: the per-run medians into $medians.
restart_medians() {
  local med pair
  medians=""
  pairs=""
  export QTX_SIMULATE_JITTER_MS=$1
  for _ in $(seq "$restarts"); do
    kill "$serve_pid"; wait "$serve_pid" 2>/dev/null || true
    start_serve
    local from
    from=$(python3 -c "print($(now) + 3)")
    sleep "$2"
    local to
    to=$(now)
    read -r med _ _ _ <<< "$(offsets_ms sock "$from" "$to")"
    read -r pair _ <<< "$(paired_ms "$from" "$to")"
    medians="$medians $med"
    pairs="$pairs $pair"
  done
}
range_of() { python3 -c 'import sys; v=[float(x) for x in sys.argv[1:]]; print("%.3f to %.3f ms (moves %.3f ms)" % (min(v), max(v), max(v)-min(v)))' "$@"; }
restart_medians "$jitter_ms" "$restart_seconds"
jittered=$medians
jittered_pairs=$pairs
restart_medians 0 "${STEADY_RESTART_SECONDS:-12}"
steady=$medians
# The median of n draws of a uniform ±J has a standard deviation of about 1.2533 J/sqrt(3n).
noise=$(python3 -c "import math; n=$restart_seconds-3; print('%.2f' % (1.2533*$jitter_ms/math.sqrt(3*n)))")

spread() { python3 -c "print('%.3f' % ($2 - $1))"; }
cat <<TABLE
Simulated latency ${latency_ms} ms ± ${jitter_ms} ms; calibrate over ${calibrate_seconds} s: median ${calibrated_ms% *} ms, 10-90 % spread ${calibrated_ms#* } ms; --time-offset ${offset}.
Offsets as chronyd's refclocks log has them (raw: reference minus host clock), ${measure_seconds} s less the first 20 s.

| | serve --chrony-sock | serve --ntp-shm | anchor: gpsd (TCP source, own SHM) |
|---|---|---|---|
| chronyd selects the source after | ${sel_sock} s | ${sel_shm} s | ${sel_gpsd} s |
| samples | ${sock_n} | ${shm_n} | ${gpsd_n} |
| median offset | ${sock_med} ms | ${shm_med} ms | ${gpsd_med} ms (no correction) |
| 10-90 % spread | $(spread "$sock_p10" "$sock_p90") ms | $(spread "$shm_p10" "$shm_p90") ms | $(spread "$gpsd_p10" "$gpsd_p90") ms |
| median over ${restarts} restarts of serve, ±${jitter_ms} ms (${restart_seconds} s each; sampling noise of one median ${noise} ms) | $(range_of $jittered) | | |
| the same restarts, median of serve's sample minus gpsd's for the same epoch (the jitter cancels) | $(range_of $jittered_pairs) | | |
| median over ${restarts} restarts of serve, no jitter | $(range_of $steady) | | |
TABLE
echo "restart medians (ms), jitter ${jitter_ms}: ${jittered}; paired: ${jittered_pairs}; none: ${steady}" >&2
