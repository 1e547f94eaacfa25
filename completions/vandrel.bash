# bash completion for vandrel: the commands, -p/--printer-config with a file,
# load's --print-immediately and file, and the help options.

_vandrel_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
  fi
}

_vandrel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # "--printer-config=FILE" arrives as three words when "=" breaks words.
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --printer-config ]] ||
    [[ $prev == -p || $prev == --printer-config ]]; then
    _vandrel_files "$cur"
    return
  fi
  if [[ $cur == = && $prev == --printer-config ]]; then
    _vandrel_files ""
    return
  fi

  # The command is the first word that is neither an option nor its value.
  local i command=
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -p | --printer-config) ((i++)) ;;
      = | -*) ;;
      *)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done

  local words
  case $command in
    "")
      if [[ $cur == -* ]]; then
        words="-p --printer-config -h --help"
      else
        words="info load print help"
      fi
      ;;
    load)
      if [[ $cur == -* ]]; then
        words="--print-immediately -h --help"
      else
        _vandrel_files "$cur"
        return
      fi
      ;;
    info | print) words="-h --help" ;;
    help) words="info load print help" ;;
    *) return ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}

complete -F _vandrel vandrel
