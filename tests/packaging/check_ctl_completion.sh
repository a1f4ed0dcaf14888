#!/usr/bin/env bash
# The bash completion of qtx-gpsdoctl: what it offers after each kind of word. Argument: the file.
set -u
source "$1"
failures=0
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _qtx_gpsdoctl 2>/dev/null
  local got="${COMPREPLY[*]}"
  if [[ $got != "$want" ]]; then
    echo "after '${COMP_WORDS[*]}': got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}
expect "show set status serve" qtx-gpsdoctl s
expect "factory-reset" qtx-gpsdoctl --simulate f
expect "fll=" qtx-gpsdoctl set fl
expect "out1= out2= outputs= out1-low-power= out2-low-power=" qtx-gpsdoctl set ou
expect "fll=on fll=off" qtx-gpsdoctl set fll=o
expect "out2-low-power=off" qtx-gpsdoctl set out2-low-power=of
expect "gnss=gps,galileo" qtx-gpsdoctl set gnss=gps,ga
expect "gnss=beidou" qtx-gpsdoctl set gnss=b
expect "dynmodel=airborne" qtx-gpsdoctl set dynmodel=a
expect "--csv --count" qtx-gpsdoctl watch --c
expect "--yes" qtx-gpsdoctl factory-reset --y
expect "--json" qtx-gpsdoctl list --j
expect "--pty" qtx-gpsdoctl serve --p
expect "--metrics" qtx-gpsdoctl serve --m
expect "record" qtx-gpsdoctl r
expect "--reports" qtx-gpsdoctl record field.ubx --rep
expect "--duration" qtx-gpsdoctl record --d
expect "--replay --replay-speed --replay-loop" qtx-gpsdoctl --simulate --rep
expect "QTX8A10473 QTX10B20981" qtx-gpsdoctl show --serial ""
expect "--chrony-sock" qtx-gpsdoctl serve --ch
expect "--time-offset" qtx-gpsdoctl serve --t
expect "calibrate" qtx-gpsdoctl ca
expect "--duration" qtx-gpsdoctl calibrate --d
[[ $(complete -p qtx-gpsdoctl) == "complete -F _qtx_gpsdoctl qtx-gpsdoctl" ]] || {
  echo "not registered for qtx-gpsdoctl"
  failures=$((failures + 1))
}
exit $((failures > 0))
