# Shared by the process benchmarks: the processor time, wake-ups and threads of a running program.
# Sourced, not run.

# Processor time (ns, first field) and times scheduled in (third field), summed over the threads
# alive now; then the threads and their voluntary context switches.
thread_figures() {  # pid
  local cpu_runs switches threads
  cpu_runs=$(cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ c += $1; n += $3 } END { print c + 0, n + 0 }')
  switches=$(cat /proc/"$1"/task/*/status 2>/dev/null |
             awk '/^voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }')
  threads=$(ls /proc/"$1"/task 2>/dev/null | wc -l)
  echo "$cpu_runs $switches $threads"
}

# One run: settles SETTLE_SECONDS (default 1) after the start, then measures for the given seconds. Prints
# "share-of-a-core wake-ups-per-second voluntary-switches-per-second threads µs-per-wake-up".
search_run() {  # seconds command...
  local seconds=$1
  shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "${SETTLE_SECONDS:-1}"
  local before after
  before=$(thread_figures "$pid")
  sleep "$seconds"
  after=$(thread_figures "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$before $after" | awk -v s="$seconds" '{
    printf "%.4f %.2f %.2f %d %.0f\n", 100 * ($5 - $1) / 1e9 / s, ($6 - $2) / s, ($7 - $3) / s, $8,
           ($6 > $2 ? ($5 - $1) / ($6 - $2) / 1000 : 0) }'
}
