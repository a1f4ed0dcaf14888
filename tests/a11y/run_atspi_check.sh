#!/bin/sh
# Runs atspi_check.py against the demo on a private X server and a private session bus, where
# the accessibility bus and its registry are started on demand. Usage: run_atspi_check.sh DEMO
set -eu
here=$(dirname "$0")
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=fusion QTX_DEMO_PALETTE=light \
  LSAN_OPTIONS="suppressions=$here/../packaging/lsan-system-libraries.supp" \
  dbus-run-session -- /usr/bin/python3 "$here/atspi_check.py" "$1"
