#!/usr/bin/env bash
# The bash completion of vandrel, run in this shell: each command line of the
# tables is split into COMP_WORDS as bash splits it, _vandrel runs, and
# COMPREPLY must hold exactly the words given (in any order). The tables run
# once with bash-completion's library loaded, as it loads the completion, when
# it is installed, and once without it.
#
#   bash bash_test.bash COMPLETIONS_DIR
set -uo pipefail

completion=$(realpath "$1")/vandrel.bash
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch printer.toml part.bgcode ./-odd.bgcode
files="-odd.bgcode part.bgcode printer.toml"
# Where vandrel reads a word that begins with "-" as an option.
dashed_files="./-odd.bgcode part.bgcode printer.toml"
commands="help info load print"

# Command line | what must be offered for its last word. Blanks end words and
# "=" is a word of its own, as with bash's default COMP_WORDBREAKS.
cases=(
  "vandrel |$commands"
  "vandrel -|-h --help -p --printer-config"
  "vandrel -p |$dashed_files"
  "vandrel -p pr|printer.toml"
  "vandrel -p -o|./-odd.bgcode"
  "vandrel --printer-config |$dashed_files"
  "vandrel --printer-config -|./-odd.bgcode"
  "vandrel --printer-config=|$files"
  "vandrel --printer-config=-o|-odd.bgcode"
  "vandrel --printer-config=pr|printer.toml"
  "vandrel -p printer.toml |$commands"
  "vandrel -pprinter.toml |$commands"
  "vandrel --printer-config printer.toml |$commands"
  "vandrel --printer-config=printer.toml |$commands"
  "vandrel --printer-config=printer.toml l|load"
  "vandrel -p printer.toml -|-h --help"
  "vandrel -p printer.toml load |$dashed_files"
  "vandrel -pprinter.toml load pa|part.bgcode"
  "vandrel --printer-config printer.toml load |$dashed_files"
  "vandrel --printer-config=printer.toml load |$dashed_files"
  "vandrel -p printer.toml load -|--print-immediately -h --help"
  "vandrel -p printer.toml load -o|./-odd.bgcode"
  "vandrel -p printer.toml load --print-immediately -|-h --help"
  "vandrel -p printer.toml load --print-immediately |$dashed_files"
  "vandrel -p printer.toml load part.bgcode |"
  "vandrel -p printer.toml load -- |$files"
  "vandrel -p printer.toml load -- -|-odd.bgcode"
  "vandrel -p printer.toml print |"
  "vandrel --printer-config=printer.toml print |"
  "vandrel -p printer.toml print -|-h --help"
  "vandrel -p printer.toml info |"
  "vandrel help |$commands"
  "vandrel help p|print"
  "vandrel help load |"
)
# The same without "=" in COMP_WORDBREAKS.
unbroken_cases=(
  "vandrel --printer-config=pr|--printer-config=printer.toml"
  "vandrel --printer-config=-o|--printer-config=-odd.bgcode"
  "vandrel --printer-config=printer.toml |$commands"
  "vandrel --printer-config=printer.toml load |$dashed_files"
)

failures=0
# run_cases BREAK_AT_EQUALS CASE...
run_cases() {
  local break_at_equals=$1 entry line expected offered
  shift
  for entry in "$@"; do
    line=${entry%%|*}
    expected=$(tr ' ' '\n' <<<"${entry#*|}" | sed '/^$/d' | sort | tr '\n' ' ')
    local split=$line
    [ "$break_at_equals" = yes ] && split=${split//=/ = }
    read -r -a COMP_WORDS <<<"$split"
    # A line that ends in a blank is completing an empty word.
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    # The word right after "=" is "=" itself.
    [[ $break_at_equals == yes && $line == *= ]] && COMP_WORDS[-1]="="
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _vandrel vandrel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    if [ "$offered" != "$expected" ]; then
      echo "FAIL ($mode): '$line' offers [${offered% }], expected [${expected% }]"
      failures=$((failures + 1))
    fi
  done
}

modes=(plain)
library=/usr/share/bash-completion/bash_completion
[ -f "$library" ] && modes+=(bash-completion)
for mode in "${modes[@]}"; do
  (
    [ "$mode" = plain ] || source "$library"
    source "$completion"
    run_cases yes "${cases[@]}"
    run_cases no "${unbroken_cases[@]}"
    echo "bash completion ($mode): $((${#cases[@]} + ${#unbroken_cases[@]} - failures)) passed, $failures failed"
    [ "$failures" -eq 0 ]
  ) || failures=$((failures + 1))
done
[ "$failures" -eq 0 ]
