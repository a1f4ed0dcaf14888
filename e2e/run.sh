#!/usr/bin/env bash
# Builds the gadget and the end-to-end test program, then runs the end-to-end test alone.
#
# Usage: e2e/run.sh [BUILD_DIR]   (default: build, the folder test.sh uses)
# Exit status as vm-test.sh: 0 passed, 77 skipped (the reason is printed), anything else failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
./scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target qtx-gpsdo-gadget qtx_e2e_tests
exec bash e2e/vm-test.sh --gadget "$build/qtx-gpsdo-gadget" --tests "$build/e2e/qtx_e2e_tests" \
  --run-dir "$build/e2e-run"
