#!/usr/bin/env bash
# The bash completion of qtx-gpsdoctl in a real interactive bash, typed through tmux: once with
# bash-completion loaded and once without it. Arguments: the completion file, the program.
set -u
completion=$1
program=$2
work=$(mktemp -d)
socket=""
failures=0
cleanup() {
  [[ -n $socket ]] && tmux -S "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/bin" "$work/profiles"
ln -s "$program" "$work/bin/qtx-gpsdoctl"
touch "$work/profiles/rack-a.json"

# Waits until the pane shows want (a fixed text), at most 5 s; false otherwise.
shows() {
  local want=$1 i
  for ((i = 0; i < 100; i++)); do
    tmux -S "$socket" capture-pane -p -N -t shell | grep -qF -- "$want" && return 0
    sleep 0.05
  done
  return 1
}

# Types text on an empty line, then the keys, and expects the pane
# to show want; unwanted, when given, must not show.
expect() {
  local mode=$1 text=$2 keys=$3 want=$4 unwanted=${5:-}
  if ! tmux -S "$socket" has-session -t shell 2>/dev/null; then
    echo "[$mode] the shell is gone before '$text'"
    failures=$((failures + 1))
    return
  fi
  tmux -S "$socket" send-keys -t shell C-u C-l
  shows '$ ' || true
  tmux -S "$socket" send-keys -t shell -l "qtx-gpsdoctl $text"
  tmux -S "$socket" send-keys -t shell $keys
  if ! shows "$want"; then
    echo "[$mode] after '$text' $keys: want '$want', pane:"
    tmux -S "$socket" capture-pane -p -N -t shell | sed '/^$/d'
    failures=$((failures + 1))
  elif [[ -n $unwanted ]] && tmux -S "$socket" capture-pane -p -N -t shell | grep -qF -- "$unwanted"; then
    echo "[$mode] after '$text' $keys: '$unwanted' shown"
    failures=$((failures + 1))
  fi
}

for mode in bash-completion plain; do
  # A server of its own per shell: a new one on a socket whose server is still stopping fails.
  socket=$work/tmux-$mode.socket
  {
    echo "PS1='$ '"
    echo "export PATH='$work/bin':\$PATH"
    echo "export QTX_SIMULATE_STATE='$work/simulation.json'"
    [[ $mode == bash-completion ]] && echo "source /usr/share/bash-completion/bash_completion"
    echo "source '$completion'"
    echo "bind 'set bell-style none'"
    # One Tab lists the choices where there are several; no escapes around typed text.
    echo "bind 'set show-all-if-ambiguous on'"
    echo "bind 'set enable-bracketed-paste off'"
  } >"$work/rc"
  tmux -S "$socket" -f /dev/null new-session -d -s shell -x 160 -y 40 \
    "env -i HOME='$work' TERM=xterm PATH='$PATH' bash --noprofile --rcfile '$work/rc' -i"
  shows '$ ' || { echo "[$mode] no prompt"; failures=$((failures + 1)); continue; }
  if [[ $mode == bash-completion ]]; then
    tmux -S "$socket" send-keys -t shell -l 'type -t _init_completion'
    tmux -S "$socket" send-keys -t shell Enter
    shows 'function' || { echo "[$mode] not loaded"; failures=$((failures + 1)); }
  fi

  expect $mode "s" Tab 'simulate  status'
  expect $mode "--simulate f" Tab '$ qtx-gpsdoctl --simulate factory-reset '
  expect $mode "set ou" Tab 'out1-low-power='
  expect $mode "set --d" Tab '$ qtx-gpsdoctl set --dry-run '
  expect $mode "watch --c" Tab '--count'
  expect $mode "events --f" Tab '$ qtx-gpsdoctl events --follow '
  expect $mode "factory-reset --y" Tab '$ qtx-gpsdoctl factory-reset --yes '
  expect $mode "diff --a" Tab '$ qtx-gpsdoctl diff --all '
  expect $mode "set outputs=of" Tab '$ qtx-gpsdoctl set outputs=off '
  expect $mode "set outputs=o" Tab 'off' 'outputs=out'
  expect $mode "set out1-low-power=of" Tab '$ qtx-gpsdoctl set out1-low-power=off '
  expect $mode "set dynmodel=s" Tab '$ qtx-gpsdoctl set dynmodel=stationary '
  expect $mode "set gnss=gps,ga" Tab '$ qtx-gpsdoctl set gnss=gps,galileo '
  expect $mode "set gnss=gps,g" Tab 'glonass'
  expect $mode "set --serial QTX8A10473 fl" Tab '$ qtx-gpsdoctl set --serial QTX8A10473 fll='
  expect $mode "--simulate show --serial QTX8" Tab '$ qtx-gpsdoctl --simulate show --serial QTX8A10473 '
  expect $mode "--simulate show --serial " Tab 'QTX10B20981'
  expect $mode "serve --pty $work/prof" Tab "\$ qtx-gpsdoctl serve --pty $work/profiles/"
  expect $mode "apply $work/profiles/ra" Tab "\$ qtx-gpsdoctl apply $work/profiles/rack-a.json "
  expect $mode "watch --count " Tab '$ qtx-gpsdoctl watch --count ' '--serial'
  expect $mode "--simulate simulate fault unplug-a" Tab 'fault unplug-after='
  expect $mode "r" Tab '$ qtx-gpsdoctl record '
  expect $mode "record field.ubx --rep" Tab '$ qtx-gpsdoctl record field.ubx --reports '
  expect $mode "record --d" Tab '$ qtx-gpsdoctl record --duration '
  expect $mode "--simulate --replay $work/profiles/ra" Tab "--replay $work/profiles/rack-a.json "
  expect $mode "--simulate --replay $work/profiles/rack-a.json sh" Tab 'rack-a.json show '
  expect $mode "--simulate --rep" Tab '--replay-loop'
  expect $mode "serve --ch" Tab '$ qtx-gpsdoctl serve --chrony-sock '
  expect $mode "serve --t" Tab '$ qtx-gpsdoctl serve --time-offset '
  expect $mode "ca" Tab '$ qtx-gpsdoctl calibrate '
  expect $mode "calibrate --d" Tab '$ qtx-gpsdoctl calibrate --duration '
  tmux -S "$socket" send-keys -t shell C-u C-l
  tmux -S "$socket" send-keys -t shell -l 'complete -p qtx-gpsdoctl'
  tmux -S "$socket" send-keys -t shell Enter
  shows 'complete -F _qtx_gpsdoctl qtx-gpsdoctl' || {
    echo "[$mode] not registered for qtx-gpsdoctl"
    failures=$((failures + 1))
  }
  tmux -S "$socket" kill-server
done
exit $((failures > 0))
