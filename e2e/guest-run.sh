#!/usr/bin/env bash
# Runs inside the test machine, in the host's root: the end-to-end test program against the USB gadget.
#
# Usage (from the guest's /init): guest-run.sh WORK_DIR, where WORK_DIR/guest.env names the
# programs (GADGET, TESTS). Everything the run leaves behind goes to WORK_DIR.
set -euo pipefail

work="$1"
# shellcheck source=/dev/null
. "$work/guest.env"

mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

echo "guest: kernel $(uname -r), $(nproc) CPUs, controller $(ls /sys/class/udc 2>/dev/null | tr '\n' ' ')"
[ -d /sys/kernel/config/usb_gadget ] || { echo "guest: configfs has no usb_gadget (libcomposite?)"; exit 1; }

export QTX_E2E_GADGET="$GADGET"
export QTX_E2E_CTL="${CTL:-}"
export QTX_E2E_OUT="$work"
status=0
timeout 200 "$TESTS" --gtest_color=no --gtest_output="xml:$work/e2e-results.xml" || status=$?

# The gadget takes itself apart when it stops: nothing may be left plugged in or in configfs.
if [ -n "$(ls /sys/kernel/config/usb_gadget)" ] || ls /dev/hidraw* >/dev/null 2>&1; then
  echo "guest: the gadget left configfs entries or hidraw nodes behind"
  status=1
fi
exit "$status"
