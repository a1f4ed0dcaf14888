#!/usr/bin/env bash
# Packs the test machine's initramfs: static busybox, the modules it needs (uncompressed) and its /init.
#
# Usage: e2e/make-initramfs.sh KERNEL_DIR OUT.cpio WORK_DIR GUEST_SCRIPT
# KERNEL_DIR is what fetch-kernel.sh printed; WORK_DIR is the writable folder shared with the
# guest at the same path; GUEST_SCRIPT is the script the guest runs inside the host's root.
set -euo pipefail

kernel_dir="$1"
out="$2"
work_dir="$3"
guest_script="$4"
here="$(cd "$(dirname "$0")" && pwd)"

kver="$(cat "$kernel_dir/kver")"
root="$kernel_dir/root"
busybox="$(command -v busybox)"
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
  echo "busybox is missing or not static: install busybox-static" >&2
  exit 1
fi

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage"/{bin,proc,sys,dev,host,lib/modules}
cp "$busybox" "$stage/bin/busybox"
for applet in sh mount umount insmod chroot poweroff mkdir cat echo sleep sync; do
  ln -s busybox "$stage/bin/$applet"
done

# Dependencies first, each module once; dummy_hcd makes a full-speed controller.
declare -A seen=()
: >"$stage/modules.list"
for module in virtio_pci 9pnet_virtio 9p configfs dummy_hcd libcomposite usb_f_fs usbhid hid_generic; do
  while read -r verb path _; do
    [ "$verb" = insmod ] || continue
    [ -z "${seen[$path]:-}" ] || continue
    seen[$path]=1
    name="$(basename "$path")"
    case "$name" in
      *.ko.xz) xz -dc "$path" >"$stage/lib/modules/${name%.xz}"; name="${name%.xz}" ;;
      *.ko.zst) zstd -qdc "$path" >"$stage/lib/modules/${name%.zst}"; name="${name%.zst}" ;;
      *) cp "$path" "$stage/lib/modules/$name" ;;
    esac
    params=""
    [ "$name" = dummy_hcd.ko ] && params="is_high_speed=0 is_super_speed=0"
    echo "/lib/modules/$name $params" >>"$stage/modules.list"
  done < <(modprobe -d "$root" -S "$kver" --show-depends "$module")
done

cp "$here/guest-init.sh" "$stage/init"
chmod +x "$stage/init"
# QTX_E2E_TREES: folders below /tmp or /run, shared again as tree0, tree1, ... in this order.
printf 'WORK=%q\nGUEST_SCRIPT=%q\nTREES=%q\n' "$work_dir" "$guest_script" "${QTX_E2E_TREES:-}" \
  >"$stage/e2e.conf"

(cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$out"
