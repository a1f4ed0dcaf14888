#!/usr/bin/env bash
# The AppArmor override for gpsd: Debian's profile lets gpsd open no pseudo-terminal, and with the
# override in its local include the real apparmor_parser accepts the profile, the rules inside.
# Arguments: apparmor_parser, gpsd's profile, the override. Exit 77 (skipped) without the parser.
set -u
parser=$1 profile=$2 override=$3
command -v "$parser" >/dev/null || { echo "no apparmor_parser: skipped"; exit 77; }
[[ -r $profile ]] || { echo "no $profile: is gpsd installed?"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/local"
cp "$profile" "$work/usr.sbin.gpsd"
: > "$work/local/usr.sbin.gpsd"
base=$("$parser" -p -I "$work" -I /etc/apparmor.d "$work/usr.sbin.gpsd" 2>/dev/null) || { echo "the profile alone does not parse"; exit 1; }
if grep -q '^[[:space:]]*/dev/pts' <<<"$base"; then
  echo "gpsd's profile has a /dev/pts rule of its own: the override is not needed any more"
  exit 1
fi
cp "$override" "$work/local/usr.sbin.gpsd"
# -Q: parse and compile only, nothing is loaded into the kernel; -K: no cache.
if ! errors=$("$parser" -Q -K -I "$work" -I /etc/apparmor.d "$work/usr.sbin.gpsd" 2>&1); then
  echo "apparmor_parser refuses the profile with the override: $errors"
  exit 1
fi
full=$("$parser" -p -I "$work" -I /etc/apparmor.d "$work/usr.sbin.gpsd" 2>/dev/null)
# The rules land inside gpsd's profile: after its opening line and before its closing brace.
inside=$(sed -n '\|^/usr/sbin/gpsd |,/^}/p' <<<"$full")
for rule in '/dev/pts/[0-9]* rw,' '/run/qtx-gpsdo/* r,'; do
  grep -qxF "$rule" <<<"$inside" || { echo "the rule '$rule' is not in gpsd's profile"; exit 1; }
done
echo "ok"
