#!/usr/bin/env bash
# Renders the committed PNG artwork from its SVG sources: the application icon at every
# hicolor size the package installs, and the 162 x 50 logo the window shows.
# Run after changing packaging/icons/qtx-gpsdo.svg or packaging/logo/qtx-logo.svg.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: run scripts/install-deps.sh" >&2; exit 1; }

for size in 16 22 24 32 48 64 128 256; do
  dir="packaging/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" packaging/icons/qtx-gpsdo.svg -o "$dir/qtx-gpsdo.png"
done
rsvg-convert -w 162 -h 50 packaging/logo/qtx-logo.svg -o packaging/logo/qtx-logo.png
