#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# QTX_WERROR=ON (as CI sets it) makes any compiler warning fail the build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQTX_WERROR="${QTX_WERROR:-OFF}"
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
# CTest does not show why a test was skipped; the skipping tests say it in their output.
grep -h "^SKIPPED: " build/Testing/Temporary/LastTest.log 2>/dev/null || true
