#!/usr/bin/env bash
# Builds the tool and starts it: `./run.sh` for real devices, `./run.sh demo` for the simulated family.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the program that starts is built: the tests and benchmarks wait for ./test.sh.
program=qtx-gpsdo
if [ "${1:-}" = "demo" ]; then
  program=qtx-gpsdo-demo
fi
cmake --build build --target "$program"
exec "./build/$program"
