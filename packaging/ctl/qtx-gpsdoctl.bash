# bash completion for qtx-gpsdoctl
_qtx_gpsdoctl() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="list show set factory-reset identify status watch record calibrate serve"
  local keys="out1= out2= outputs= fll= pps= nmea= out1-low-power= out2-low-power= gnss= dynmodel="

  # The command is the first word that is not an option.
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  if [[ $prev == --replay || ($command == record && $prev != --* && $cur != -*) ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
    return
  fi
  if [[ $prev == --serial ]]; then
    local serials
    serials=$(qtx-gpsdoctl list 2>/dev/null | tail -n +2 | cut -f1)  # after the header line
    COMPREPLY=($(compgen -W "$serials" -- "$cur"))
    return
  fi
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands --simulate --replay --replay-speed --replay-loop --help --version" -- "$cur"))
    return
  fi
  case $command in
    list) COMPREPLY=($(compgen -W "--json --help --simulate" -- "$cur")) ;;
    show|status) COMPREPLY=($(compgen -W "--serial --json --help --simulate" -- "$cur")) ;;
    identify) COMPREPLY=($(compgen -W "--serial --help --simulate" -- "$cur")) ;;
    factory-reset) COMPREPLY=($(compgen -W "--serial --yes --help --simulate" -- "$cur")) ;;
    watch) COMPREPLY=($(compgen -W "--serial --json --csv --count --help --simulate" -- "$cur")) ;;
    record) COMPREPLY=($(compgen -W "--serial --duration --reports --help --simulate" -- "$cur")) ;;
    set)
      case $cur in
        outputs=*|fll=*|pps=*|nmea=*|out1-low-power=*|out2-low-power=*)
          COMPREPLY=($(compgen -P "${cur%%=*}=" -W "on off" -- "${cur#*=}")) ;;
        dynmodel=*)
          COMPREPLY=($(compgen -P "dynmodel=" -W "portable stationary airborne" -- "${cur#*=}")) ;;
        gnss=*)
          # The systems after the last comma; the ones before it stay as typed.
          local value=${cur#gnss=} done_part=""
          [[ $value == *,* ]] && done_part=${value%,*},
          COMPREPLY=($(compgen -P "gnss=$done_part" -W "gps sbas galileo beidou glonass" -- "${value##*,}")) ;;
        -*) COMPREPLY=($(compgen -W "--serial --help --simulate" -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W "$keys" -- "$cur")); compopt -o nospace 2>/dev/null ;;
      esac
      ;;
    calibrate) COMPREPLY=($(compgen -W "--serial --duration --json --chrony-sock --ntp-shm --help --simulate" -- "$cur")) ;;
    serve) COMPREPLY=($(compgen -W "--serial --pty --metrics --chrony-sock --ntp-shm --time-offset --help --simulate" -- "$cur")) ;;
  esac
}
complete -F _qtx_gpsdoctl qtx-gpsdoctl
