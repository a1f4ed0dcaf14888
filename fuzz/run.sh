#!/usr/bin/env bash
# Builds the fuzzers with clang and runs one (or all) for a bounded time:
#   fuzz/run.sh TARGET|all [SECONDS]    (default 30 s each; exits non-zero on any finding)
# New inputs go to build-fuzz/work/TARGET, so the committed seeds in fuzz/corpus stay as they are;
# a finding is written to build-fuzz/findings/ and becomes a named test in tests/.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: fuzz/run.sh TARGET|all [SECONDS]}
seconds=${2:-30}
build=${QTX_FUZZ_BUILD_DIR:-build-fuzz}
targets=(ubx_stream_fuzzer config_report_fuzzer report_descriptor_fuzzer
         input_report_layout_fuzzer frequency_text_fuzzer receiver_stream_fuzzer
         nav_epoch_fuzzer receiver_recording_fuzzer http_request_fuzzer settings_file_fuzzer
         event_log_fuzzer window_fuzzer)

declare -A max_len=(
  [ubx_stream_fuzzer]=20000 [config_report_fuzzer]=300 [report_descriptor_fuzzer]=4096
  [input_report_layout_fuzzer]=8192 [frequency_text_fuzzer]=512 [receiver_stream_fuzzer]=8192
  [nav_epoch_fuzzer]=8192 [receiver_recording_fuzzer]=16384 [http_request_fuzzer]=10000
  [settings_file_fuzzer]=4096 [event_log_fuzzer]=4096
  [window_fuzzer]=4000)

compiler=$(command -v clang++-14 || command -v clang++)
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build"

if [ "$target" = all ]; then
  selected=("${targets[@]}")
else
  [ -n "${max_len[$target]:-}" ] || { echo "unknown target $target" >&2; exit 2; }
  selected=("$target")
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The window fuzzer's offscreen fonts keep fontconfig's caches; nothing of ours is let off.
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan-window.supp
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
passed=0
failed=0
for t in "${selected[@]}"; do
  mkdir -p "$build/work/$t" "$build/findings"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  echo "== $t for ${seconds}s"
  if ! "$build/$t" "$build/work/$t" "fuzz/corpus/$t" "${dict[@]}" \
      -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t-" 2>"$build/$t.log"; then
    tail -n 60 "$build/$t.log" >&2
    echo "$t: FAILED, input saved in $build/findings/" >&2
    failed=$((failed + 1))
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$build/$t.log" || true
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
