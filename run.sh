#!/usr/bin/env bash
# Builds the tool and starts it: `./run.sh` for real devices, `./run.sh demo` for the simulated family.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ "${1:-}" = "demo" ]; then
  exec ./build/qtx-gpsdo-demo
fi
exec ./build/qtx-gpsdo
