#!/usr/bin/env bash
# Renders the demo window under Xvfb at 96 DPI and at 2x scaling, and with a dark palette,
# into docs/: screenshot-96dpi.png, screenshot-2x.png, screenshot-dark.png; and the history
# window over six simulated hours the same three ways: history-96dpi.png, history-2x.png,
# history-dark.png, with the events table below the chart (drawn by the app tests' HistoryScreenshot
# case).
# Usage: scripts/screenshots.sh [build-dir]   (default: build; needs qtx-gpsdo-demo built)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
demo="$build_dir/qtx-gpsdo-demo"
[ -x "$demo" ] || { echo "no $demo: build it first (./run.sh demo or ninja -C $build_dir)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run missing: run scripts/install-deps.sh" >&2; exit 1; }

# Long enough for the simulated receivers' first fix to reach the window.
wait_ms=${QTX_SCREENSHOT_WAIT_MS:-12000}
mkdir -p docs

# One picture: the demo on its own X server with the given scale factor and palette.
shoot() {
  local out=$1 scale=$2 palette=$3
  # The screen is large enough for the window at twice its size; Fusion is what a desktop
  # without a Qt platform theme shows.
  env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" QT_STYLE_OVERRIDE=fusion \
      QTX_DEMO_PALETTE="$palette" QTX_DEMO_SCREENSHOT="$out" QTX_DEMO_QUIT_AFTER_MS="$wait_ms" \
    xvfb-run -a -s "-screen 0 2560x1600x24 -dpi 96 -nolisten tcp" "$demo" >/dev/null
  [ -s "$out" ] || { echo "no picture written to $out" >&2; exit 1; }
  echo "wrote $out"
}

shoot docs/screenshot-96dpi.png 1 light
shoot docs/screenshot-2x.png 2 light
shoot docs/screenshot-dark.png 1 dark

# The history window: six hours take no time through the simulator, so the test draws them.
tests="$build_dir/tests/qtx_app_tests"
[ -x "$tests" ] || { echo "no $tests: build the tests first" >&2; exit 1; }
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
shoot_history() {
  local out=$1 scale=$2 palette=$3
  env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" QT_STYLE_OVERRIDE=fusion \
      QTX_SCREENSHOT_PALETTE="$palette" QTX_SCREENSHOT_DIR="$shots" \
    xvfb-run -a -s "-screen 0 2560x1600x24 -dpi 96 -nolisten tcp" \
    "$tests" --gtest_filter='HistoryScreenshot.*' >/dev/null
  [ -s "$shots/history.png" ] || { echo "no picture written for $out" >&2; exit 1; }
  mv "$shots/history.png" "$out"
  echo "wrote $out"
}

shoot_history docs/history-96dpi.png 1 light
shoot_history docs/history-2x.png 2 light
shoot_history docs/history-dark.png 1 dark
