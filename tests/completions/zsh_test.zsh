#!/usr/bin/env zsh
# The zsh completion of vandrel, run by zsh's own completion system: an
# interactive zsh under zpty loads it with compinit, each command line of the
# table is typed with a Tab after it, and the matches that the completion
# functions added must be exactly the words given (in any order).
#
#   zsh -f zsh_test.zsh COMPLETIONS_DIR
emulate -L zsh
setopt pipe_fail
zmodload zsh/zpty

completions=${1:A}
work=$(mktemp -d)
trap 'zpty -d completer 2>/dev/null; rm -rf $work' EXIT
mkdir $work/files
cd $work/files
touch printer.toml part.bgcode ./-odd.bgcode
files="-odd.bgcode part.bgcode printer.toml"
command_names="help info load print"

# Command line | what must be offered for its last word.
cases=(
  "vandrel |$command_names"
  "vandrel -|-h --help -p --printer-config"
  "vandrel -p |$files"
  "vandrel --printer-config=|$files"
  "vandrel --printer-config=pr|printer.toml"
  "vandrel -p printer.toml |$command_names"
  "vandrel -pprinter.toml |$command_names"
  "vandrel --printer-config printer.toml |$command_names"
  "vandrel --printer-config=printer.toml |$command_names"
  "vandrel --printer-config=printer.toml l|load"
  "vandrel -p printer.toml load |$files"
  "vandrel -pprinter.toml load pa|part.bgcode"
  "vandrel --printer-config=printer.toml load |$files"
  "vandrel -p printer.toml load --|--print-immediately --help"
  "vandrel -p printer.toml load -- |$files"
  "vandrel -p printer.toml load -- -|-odd.bgcode"
  "vandrel -p printer.toml load --print-immediately -- |$files"
  "vandrel -p printer.toml print |"
  "vandrel -p printer.toml print -|-h --help"
  "vandrel -p printer.toml info -|-h --help"
  "vandrel help |$command_names"
)

# The shell under test writes every match that a completion function adds to
# $matches_file, then a line "--" when the completion is over.
matches_file=$work/matches
cat >$work/setup.zsh <<END
PS1='> '
fpath=($completions \$fpath)
autoload -Uz compinit && compinit -u -D
# Matches are recorded where they are added, unless the caller only collects
# them (-O, -A, -D: into an array of its own) and adds them later.
compadd() {
  local -a added
  if (( \${@[(I)-[OAD]*]} )); then
    builtin compadd "\$@"
    return
  fi
  builtin compadd -A added "\$@"
  (( \$#added )) && print -rl -- \$added >>$matches_file
  builtin compadd "\$@"
}
record_completion() {
  _main_complete
  print -r -- -- >>$matches_file
}
zle -C record-completion complete-word record_completion
bindkey '^I' record-completion
print ready >$work/ready
END

zpty completer zsh -f -i
zpty -w completer "source $work/setup.zsh"
for _ in {1..100}; do
  [[ -f $work/ready ]] && break
  sleep 0.05
done
if [[ ! -f $work/ready ]]; then
  print "zsh completion: the shell under test did not start"
  exit 1
fi

failures=0
for entry in $cases; do
  line=${entry%%|*}
  : >$matches_file
  zpty -w -n completer "$line"$'\t'
  for _ in {1..100}; do
    [[ $(tail -n 1 $matches_file) == -- ]] && break
    sleep 0.05
  done
  # Clear the line for the next one.
  zpty -w -n completer $'\C-u'
  offered=$({ grep -vx -- -- $matches_file || true } | sort -u | tr '\n' ' ')
  expected=$(print -rl -- ${=entry#*|} | sed '/^$/d' | sort | tr '\n' ' ')
  if [[ $offered != $expected ]]; then
    print -r -- "FAIL: '$line' offers [${offered% }], expected [${expected% }]"
    (( ++failures ))
  fi
done
print "zsh completion: $(( $#cases - failures )) passed, $failures failed"
(( failures == 0 ))
