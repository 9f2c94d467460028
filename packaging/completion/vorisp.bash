# bash completion for vorisp: the commands, their options, and the values of --lang, --port
# and --model. Commands and options are read from vorisp's own help, so they follow the
# program; everything else completes as file names (also those with spaces).

# The subcommands and the options of "vorisp WORDS... --help".
_vorisp_subcommands() {
  "$@" --help 2>/dev/null | awk '/^Subcommands:/ { s = 1; next } s && /^  [a-z]/ { print $1 }'
}
_vorisp_options() {
  "$@" --help 2>/dev/null | awk '/^Subcommands:/ { exit }
    /^ +-/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

_vorisp() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local exe=${COMP_WORDS[0]}
  local -a chain=("$exe")
  local i word
  # The command words typed so far (options and their values skipped).
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --lang | --timeout) ((i++)) ;;
      -*) ;;
      *) if _vorisp_subcommands "${chain[@]}" | grep -qxF -- "$word"; then chain+=("$word"); fi ;;
    esac
  done

  case $prev in
    --lang)
      COMPREPLY=($(compgen -W "en zh" -- "$cur"))
      return ;;
    -p | --port)
      COMPREPLY=($(compgen -W "$(ls -d /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* \
        /dev/serial/by-id/* 2>/dev/null)" -- "$cur"))
      return ;;
    -m | --model)
      COMPREPLY=($(compgen -W "$("$exe" models 2>/dev/null | awk 'NR > 1 { print $1 }')" \
        -- "$cur"))
      return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_vorisp_options "${chain[@]}")" -- "$cur"))
    return
  fi
  local subcommands
  subcommands=$(_vorisp_subcommands "${chain[@]}")
  if [[ -n $subcommands ]]; then
    COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
    return
  fi
  # File names, spaces and all: bash-completion's _filedir takes the word as typed (quotes,
  # backslashes); without it, one name per line, from the word without its quoting.
  if declare -F _filedir >/dev/null; then
    _filedir
    return
  fi
  local word=${cur//\\ / } IFS=$'\n'
  word=${word#[\"\']}
  COMPREPLY=($(compgen -f -- "$word"))
}

complete -o filenames -F _vorisp vorisp
