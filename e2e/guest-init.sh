#!/bin/sh
# The test machine's /init: loads the USB and 9p modules, mounts the host's root and runs the guest script in it.
# /e2e.conf (written by make-initramfs.sh) sets WORK, the shared writable folder, GUEST_SCRIPT and
# TREES, the folders of ours that the fresh /tmp and /run would hide.
PATH=/bin
export PATH

say() { echo "qtx-e2e: $*"; }
finish() {
  sync
  say "powering off"
  poweroff -f
}
trap finish EXIT

. /e2e.conf

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
say "init started"

# Each line: a module file and its parameters, dependencies first.
while read -r module params; do
  # shellcheck disable=SC2086 # the parameters are separate words on purpose
  insmod "$module" $params || say "insmod $module failed"
done </modules.list

root=/host
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot "$root" ||
  { say "cannot mount the host's root"; exit 1; }
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t devtmpfs devtmpfs "$root/dev"
mkdir -p "$root/dev/pts"
mount -t devpts devpts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
mount -t configfs configfs "$root/sys/kernel/config"
# Our folders that the fresh /tmp and /run hide come back from their own shares.
i=0
for tree in $TREES; do
  mkdir -p "$root$tree"
  mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose "tree$i" "$root$tree" ||
    { say "cannot mount $tree"; exit 1; }
  i=$((i + 1))
done
mkdir -p "$root$WORK"
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 work "$root$WORK" ||
  { say "cannot mount the work folder"; exit 1; }
say "host root mounted, running $GUEST_SCRIPT"

chroot "$root" /usr/bin/env -i \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/tmp LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime-root \
  /bin/bash "$GUEST_SCRIPT" "$WORK" >"$root$WORK/guest.log" 2>&1
echo "$?" >"$root$WORK/guest.rc"
say "guest script finished with $(cat "$root$WORK/guest.rc")"
