#!/usr/bin/env bash
# Boots a QEMU machine (software emulation) and runs the end-to-end test inside it against the USB gadget.
#
# Usage: e2e/vm-test.sh --gadget PROGRAM --tests PROGRAM [--ctl PROGRAM] --run-dir DIR
# Exits 0 when the test passed, 77 (after "SKIPPED: why") when this machine cannot run it, and
# 1 otherwise. QTX_E2E_SKIP=1 skips on purpose; QTX_E2E_CACHE moves the kernel cache.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
gadget="" tests="" ctl="" run_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --gadget) gadget="$(realpath "$2")"; shift 2 ;;
    --tests) tests="$(realpath "$2")"; shift 2 ;;
    --ctl) ctl="$(realpath "$2")"; shift 2 ;;
    --run-dir) run_dir="$2"; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$gadget" ] && [ -n "$tests" ] && [ -n "$run_dir" ] || { echo "missing arguments" >&2; exit 2; }

skip() { echo "SKIPPED: e2e.usb_gadget: $*"; exit 77; }

[ -z "${QTX_E2E_SKIP:-}" ] || skip "QTX_E2E_SKIP is set"
[ "$(uname -s)/$(uname -m)" = Linux/x86_64 ] || skip "needs an x86_64 Linux host"
[ "$(id -u)" -eq 0 ] || skip "needs root (the guest runs the host's binaries as root over 9p)"
for tool in qemu-system-x86_64 busybox cpio modprobe depmod xz; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (run scripts/install-deps.sh)"
done
[ -x "$gadget" ] && [ -x "$tests" ] || { echo "not built: $gadget $tests" >&2; exit 1; }

kernel_status=0
kernel_dir="$("$here/fetch-kernel.sh")" || kernel_status=$?
if [ "$kernel_status" -eq 77 ]; then
  skip "no kernel for the test machine (see above)"
elif [ "$kernel_status" -ne 0 ]; then
  echo "fetching the kernel failed" >&2
  exit 1
fi

mkdir -p "$run_dir"
run_dir="$(realpath "$run_dir")"
rm -rf "${run_dir:?}"/*
printf 'GADGET=%q\nTESTS=%q\nCTL=%q\n' "$gadget" "$tests" "$ctl" >"$run_dir/guest.env"

# The guest mounts fresh /tmp and /run over the host's root; folders of ours below them are
# shared again on their own, so a checkout in /tmp runs as well as one anywhere else.
hidden=()
for dir in "$(cd "$here/.." && pwd)" "$(dirname "$gadget")" "$(dirname "$tests")" ${ctl:+"$(dirname "$ctl")"}; do
  case "$dir/" in /tmp/* | /run/*) ;; *) continue ;; esac
  covered=""
  for kept in "${hidden[@]}"; do
    case "$dir/" in "$kept"/*) covered=1 ;; esac
  done
  [ -n "$covered" ] || hidden+=("$dir")
done
share_args=()
for i in "${!hidden[@]}"; do
  share_args+=(-fsdev "local,id=tree$i,path=${hidden[$i]},security_model=none,readonly=on,multidevs=remap"
    -device "virtio-9p-pci,fsdev=tree$i,mount_tag=tree$i")
done
export QTX_E2E_TREES="${hidden[*]}"
"$here/make-initramfs.sh" "$kernel_dir" "$run_dir/initramfs.cpio" "$run_dir" "$here/guest-run.sh"

qemu_pid=""
cleanup() {
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
  rm -f "$run_dir/initramfs.cpio"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

started=$SECONDS
echo "e2e: booting $(cat "$kernel_dir/kver") under QEMU (TCG); console in $run_dir/console.log"
# The machine powers itself off when the guest script ends; the timeout bounds a hung guest.
timeout 300 qemu-system-x86_64 \
  -M pc -accel tcg -cpu max -smp 2 -m 1536 \
  -nodefaults -no-user-config -display none -no-reboot \
  -kernel "$kernel_dir/vmlinux" -initrd "$run_dir/initramfs.cpio" \
  -append "console=ttyS0 panic=-1 quiet loglevel=4" \
  -serial "file:$run_dir/console.log" \
  -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
  -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
  -fsdev "local,id=work,path=$run_dir,security_model=none,multidevs=remap" \
  -device virtio-9p-pci,fsdev=work,mount_tag=work \
  "${share_args[@]}" &
qemu_pid=$!
qemu_status=0
wait "$qemu_pid" || qemu_status=$?
qemu_pid=""
echo "e2e: the machine ran for $((SECONDS - started)) s"

[ -f "$run_dir/guest.log" ] && cat "$run_dir/guest.log"
if [ ! -f "$run_dir/guest.rc" ]; then
  echo "e2e: FAILED: the guest never finished (QEMU status $qemu_status); console tail:"
  tail -n 40 "$run_dir/console.log" 2>/dev/null || true
  exit 1
fi
guest_status="$(cat "$run_dir/guest.rc")"
if [ "$guest_status" != 0 ]; then
  echo "e2e: FAILED: the guest test exited with $guest_status; gadget log tail:"
  tail -n 40 "$run_dir/gadget.log" 2>/dev/null || true
  exit 1
fi
echo "e2e: passed"
