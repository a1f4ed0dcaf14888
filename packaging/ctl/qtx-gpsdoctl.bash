# bash completion for qtx-gpsdoctl
#
# Bash splits the line at '=' and ':' (COMP_WORDBREAKS), so KEY=VALUE arrives as three words.
# The word under the cursor is taken whole (bash-completion's _init_completion -n =:, or the
# line up to the cursor where bash-completion is not loaded), completed whole, and each reply
# loses the part before the piece bash will replace.

# Sets cur, prev, words and cword as _init_completion -n =: does, without bash-completion.
_qtx_gpsdoctl_words() {
  local line=${COMP_LINE:0:COMP_POINT}
  read -r -a words <<<"$line"
  if [[ -z $line || $line == *[[:space:]] ]]; then
    words+=("")
  fi
  cword=$((${#words[@]} - 1))
  cur=${words[cword]}
  prev=${words[cword - 1]:-}
}

# Replies for the whole word cur, from a list of candidates.
_qtx_gpsdoctl_reply() {
  COMPREPLY=($(compgen -W "$1" -- "$cur"))
}

# Replies for a file name.
_qtx_gpsdoctl_file() {
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$cur"))
}

# The command's options for a word that starts with '-', a file name for any other.
_qtx_gpsdoctl_options_or_file() {
  if [[ $cur == -* ]]; then
    _qtx_gpsdoctl_reply "$1"
  else
    _qtx_gpsdoctl_file
  fi
}

_qtx_gpsdoctl() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion -n =: || return
  else
    _qtx_gpsdoctl_words
  fi
  local commands="list show set apply diff factory-reset identify status watch record calibrate serve
                  events simulate"
  local keys="out1= out2= outputs= fll= pps= nmea= out1-low-power= out2-low-power= gnss= dynmodel="
  local switches="outputs fll pps nmea out1-low-power out2-low-power"

  # The command is the first word that is not an option; --simulate anywhere asks for the
  # simulated devices.
  local command="" simulate="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      --simulate | --simulate-reset) simulate=--simulate ;;
      -*) ;;
      *)
        case ${words[i - 1]} in
          --serial | --replay | --replay-speed) ;;  # an option's value
          *) [[ -z $command ]] && command=${words[i]} ;;
        esac
        ;;
    esac
  done

  COMPREPLY=()
  case $prev in
    --serial)
      # After the list's header line.
      _qtx_gpsdoctl_reply "$(qtx-gpsdoctl $simulate list 2>/dev/null | tail -n +2 | cut -f1)"
      ;;
    --pty | --enforce | --replay | --chrony-sock | --log) _qtx_gpsdoctl_file ;;
    --count | --metrics | --duration | --replay-speed | --ntp-shm | --time-offset | --event-hold | \
      --since)
      ;;  # numbers, an address: nothing to offer
    *)
      if [[ -z $command ]]; then
        _qtx_gpsdoctl_reply "$commands --simulate --simulate-reset --replay --replay-speed
                             --replay-loop --help --version"
      else
        case $command in
          list) _qtx_gpsdoctl_reply "--json --help --simulate" ;;
          show | status) _qtx_gpsdoctl_reply "--serial --json --help --simulate" ;;
          identify) _qtx_gpsdoctl_reply "--serial --help --simulate" ;;
          factory-reset) _qtx_gpsdoctl_reply "--serial --yes --help --simulate" ;;
          watch) _qtx_gpsdoctl_reply "--serial --json --csv --count --help --simulate" ;;
          calibrate)
            _qtx_gpsdoctl_reply "--serial --duration --json --chrony-sock --ntp-shm --help --simulate"
            ;;
          serve)
            _qtx_gpsdoctl_reply "--serial --pty --metrics --enforce --chrony-sock --ntp-shm
                                 --time-offset --event-hold --help --simulate"
            ;;
          events) _qtx_gpsdoctl_reply "--serial --since --follow --json --log --help --simulate" ;;
          record) _qtx_gpsdoctl_options_or_file "--serial --duration --reports --help --simulate" ;;
          simulate)
            case $cur in
              -*) _qtx_gpsdoctl_reply "--serial --help --simulate" ;;
              *) _qtx_gpsdoctl_reply "plug unplug fault clear state reads-back-other
                                      receiver-silent no-fix antenna-shorted signal-lost unplug-after=" ;;
            esac
            ;;
          apply | diff) _qtx_gpsdoctl_options_or_file "--serial --all --help --simulate" ;;
          set)
            local key=${cur%%=*} value=${cur#*=}
            if [[ $cur == -* ]]; then
              _qtx_gpsdoctl_reply "--serial --dry-run --help --simulate"
            elif [[ $cur != *=* ]]; then
              _qtx_gpsdoctl_reply "$keys"
              compopt -o nospace 2>/dev/null
            elif [[ " $switches " == *" $key "* ]]; then
              _qtx_gpsdoctl_reply "$(printf "$key=%s\n" on off)"
            elif [[ $key == dynmodel ]]; then
              _qtx_gpsdoctl_reply "$(printf "dynmodel=%s\n" portable stationary airborne)"
            elif [[ $key == gnss ]]; then
              # The systems after the last comma; the ones before it stay as typed.
              local done_part=""
              [[ $value == *,* ]] && done_part=${value%,*},
              _qtx_gpsdoctl_reply "$(printf "gnss=$done_part%s\n" gps sbas galileo beidou glonass)"
            fi
            ;;
        esac
      fi
      ;;
  esac

  # Bash replaces only the piece of the word after its last '=' or ':'; drop what stands
  # before that piece from every reply.
  local piece=${COMP_WORDS[COMP_CWORD]}
  local before=${cur%"$piece"}
  if [[ -n $before ]]; then
    for i in "${!COMPREPLY[@]}"; do
      COMPREPLY[i]=${COMPREPLY[i]#"$before"}
    done
  fi
}
complete -F _qtx_gpsdoctl qtx-gpsdoctl
