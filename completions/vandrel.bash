# bash completion for vandrel: the commands, -p/--printer-config with a file,
# load's --print-immediately and file, and the help options. bash shows no
# descriptions: help's commands and print's UUID go without them.

# File names that begin with $cur (the caller's), through bash-completion's
# _filedir where it is loaded. With "dashed", for a word of its own that
# vandrel reads as an option when it begins with "-": such a name is given
# as ./NAME.
_vandrel_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
  [[ ${1-} == dashed ]] && COMPREPLY=("${COMPREPLY[@]/#-/./-}")
  return 0
}

_vandrel() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # With "=" in COMP_WORDBREAKS, as by default, "--printer-config=FILE" arrives
  # as the three words "--printer-config", "=" and "FILE", and right after the
  # "=" the current word is "=" itself while bash replaces only what follows it.
  if [[ $cur == = && $prev == --printer-config ]]; then
    cur=
    _vandrel_files
    return
  fi
  if [[ $prev == -p || $prev == --printer-config ]]; then
    _vandrel_files dashed
    return
  fi
  if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --printer-config ]]; then
    _vandrel_files
    return
  fi
  # Without "=" in COMP_WORDBREAKS it is one word.
  if [[ $cur == --printer-config=* ]]; then
    cur=${cur#*=}
    _vandrel_files
    COMPREPLY=("${COMPREPLY[@]/#/--printer-config=}")
    return
  fi

  # The options before the command, the command, and after it the command's
  # arguments: those that are not options, and whether "--" or
  # --print-immediately came.
  local i word command= config_given= flag_given= options_ended=
  local -i arguments=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -z $command ]]; then
      case $word in
        -p | --printer-config)
          config_given=1
          [[ $word == --printer-config && ${COMP_WORDS[i + 1]} == = ]] && ((i++))
          ((i++))
          ;;
        -p* | --printer-config=*) config_given=1 ;;
        -*) ;;
        *) command=$word ;;
      esac
    elif [[ -z $options_ended && $word == -- ]]; then
      options_ended=1
    elif [[ -z $options_ended && $word == --print-immediately ]]; then
      flag_given=1
    elif [[ -n $options_ended || $word != -* ]]; then
      arguments+=1
    fi
  done

  # Options are offered only to a word that begins with "-", so that an empty
  # word never gets the "-" that all of them share.
  local options=
  [[ -z $options_ended && $cur == -* ]] && options=1
  local words=
  case $command in
    "")
      if [[ -n $options ]]; then
        words="-h --help"
        [[ -n $config_given ]] || words="-p --printer-config $words"
      else
        words="info load print help"
      fi
      ;;
    load)
      if [[ -n $options ]]; then
        words="-h --help"
        [[ -n $flag_given ]] || words="--print-immediately $words"
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        # A word that no option begins as may still begin a file's name.
        ((${#COMPREPLY[@]} == 0 && arguments == 0)) && _vandrel_files dashed
        return 0
      elif ((arguments == 0)); then
        if [[ -n $options_ended ]]; then
          _vandrel_files
        else
          _vandrel_files dashed
        fi
        return
      fi
      ;;
    info | print)
      [[ -n $options ]] && words="-h --help"
      ;;
    help)
      ((arguments == 0)) && [[ -z $options ]] && words="info load print help"
      ;;
  esac
  [[ -n $words ]] && mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
  return 0
}

complete -F _vandrel vandrel
