#!/usr/bin/env bash
# Puts Debian's current amd64 kernel, unpacked and never installed, into the cache folder and prints its folder.
#
# Usage: e2e/fetch-kernel.sh [CACHE_DIR]
# The folder printed holds vmlinux (the uncompressed kernel for a PVH boot), the release name in
# kver and the unpacked package under root/ with its module dependency files made by depmod -b.
# Exits 77 with a reason on stderr when the kernel cannot be had on this machine.
set -euo pipefail

cache="${1:-${QTX_E2E_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/qtx-e2e}}"
mkdir -p "$cache"

skip() { echo "SKIPPED: $*" >&2; exit 77; }

for tool in apt-cache apt-get dpkg-deb depmod xz; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

# The package the meta package depends on now, e.g. linux-image-6.1.0-59-amd64.
package_of_meta() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n1
}

package="$(package_of_meta || true)"
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
  timeout 180 apt-get update -qq >/dev/null 2>&1 || true
  package="$(package_of_meta || true)"
fi
[ -n "$package" ] || skip "apt knows no linux-image-amd64 package (run apt-get update)"

kver="${package#linux-image-}"
dir="$cache/$kver"
if [ -s "$dir/vmlinux" ] && [ -s "$dir/root/lib/modules/$kver/modules.dep" ]; then
  echo "$dir"
  exit 0
fi

work="$(mktemp -d "$cache/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "Downloading $package into $cache (once per kernel release)..." >&2
download() { (cd "$work" && timeout 600 apt-get download -q "$package" >/dev/null 2>&1); }
if ! download; then
  if [ "$(id -u)" -eq 0 ]; then
    timeout 180 apt-get update -qq >/dev/null 2>&1 || true
  fi
  download || skip "apt-get download $package failed (no network or no package lists)"
fi

deb="$(ls "$work"/*.deb)"
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
rm -f "$deb"
depmod -b "$work/root" "$kver"

# The bzImage carries the kernel as an xz stream: find its magic and decompress from there.
vmlinuz="$work/root/boot/vmlinuz-$kver"
[ -f "$vmlinuz" ] || skip "the package holds no boot/vmlinuz-$kver"
found=""
for offset in $(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | cut -d: -f1); do
  tail -c "+$((offset + 1))" "$vmlinuz" | xz -dc >"$work/vmlinux" 2>/dev/null || true
  if [ "$(head -c 4 "$work/vmlinux" | od -An -tx1 | tr -d ' \n')" = "7f454c46" ]; then
    found=yes
    break
  fi
done
[ -n "$found" ] || skip "no xz-compressed ELF kernel found inside vmlinuz-$kver"

echo "$kver" >"$work/kver"
rm -rf "$dir"
mv "$work" "$dir"
trap - EXIT
echo "$dir"
