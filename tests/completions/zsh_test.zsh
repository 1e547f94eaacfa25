#!/usr/bin/env zsh
# The zsh completion of vandrel, run by zsh's own completion system: an
# interactive zsh under zpty loads it with compinit, each command line of the
# tables is typed with a Tab after it. The matches that the completion
# functions added must be exactly the words given (in any order); where one
# match is offered, the line must become the one given; and the list shown
# under the line (the matches with their descriptions, or a message) must be
# the lines given.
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

# Command line | the line after the Tab. A name that begins with "-" is given
# as ./NAME where vandrel would read it as an option, and stays as it is where
# vandrel takes it: attached to its option and after "--".
insertions=(
  "vandrel -p -o|vandrel -p ./-odd.bgcode "
  "vandrel --printer-config -|vandrel --printer-config ./-odd.bgcode "
  "vandrel -p-o|vandrel -p-odd.bgcode "
  "vandrel --printer-config=-o|vandrel --printer-config=-odd.bgcode "
  "vandrel -p printer.toml load -o|vandrel -p printer.toml load ./-odd.bgcode "
  "vandrel -p printer.toml load -- -o|vandrel -p printer.toml load -- -odd.bgcode "
  # Beside the options the word stays as it was typed.
  "vandrel -p printer.toml load -|vandrel -p printer.toml load -"
)

# Command line | the lines shown under it, joined by ";", blanks squeezed.
command_list="help -- show the help of vandrel or of a command;\
info -- show the state, temperatures and storages of the printer;\
load -- upload a print file under a new UUID name;\
print -- start printing a stored file"
lists=(
  "vandrel |$command_list"
  "vandrel help |$command_list"
  "vandrel -p printer.toml print |file id: the UUID of a stored file, as load printed it"
)

# The shell under test writes every match that a completion function adds to
# $matches_file, then a line "--" when the completion is over, and on Ctrl-B
# the line being edited to $line_file.
matches_file=$work/matches
line_file=$work/line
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
report_line() {
  print -r -- "\$BUFFER" >$line_file.part && mv $line_file.part $line_file
}
zle -N report_line
bindkey '^B' report_line
print ready >$work/ready
END

# A dumb terminal: the list comes as plain lines.
zpty completer env TERM=dumb zsh -f -i
zpty -w completer "source $work/setup.zsh"
for _ in {1..100}; do
  [[ -f $work/ready ]] && break
  sleep 0.05
done
if [[ ! -f $work/ready ]]; then
  print "zsh completion: the shell under test did not start"
  exit 1
fi

# The output of the shell under test that has not been read yet.
unread() {
  local chunk text=
  while zpty -rt completer chunk; do text+=$chunk; done
  print -rn -- $text
}

# complete LINE: types LINE and a Tab; sets $offered (the matches, sorted, on
# one line), $result (the line after the Tab) and $shown (the lines shown
# under it, as the lists above write them), then clears the line.
complete() {
  unread >/dev/null
  : >$matches_file
  rm -f $line_file
  zpty -w -n completer "$1"$'\t'
  for _ in {1..100}; do
    [[ $(tail -n 1 $matches_file) == -- ]] && break
    sleep 0.05
  done
  # The list is out once the next key has been read.
  zpty -w -n completer $'\C-b'
  for _ in {1..100}; do
    [[ -f $line_file ]] && break
    sleep 0.05
  done
  offered=$({ grep -vx -- -- $matches_file || true } | sort -u | tr '\n' ' ')
  result=$(<$line_file)
  # The line as typed, the list, and the prompt with the line drawn again.
  local -a lines=("${(@f)$(unread | tr -d '\r\a')}")
  shown=$(print -rl -- ${lines[2,-2]} | tr -s ' ' | sed 's/ $//' | sed '/^$/d' |
    sort | paste -sd ';')
  zpty -w -n completer $'\C-u'
}

failures=0
# fail LINE WHAT FOUND EXPECTED
fail() {
  print -r -- "FAIL: '$1' $2 [$3], expected [$4]"
  (( ++failures ))
}

for entry in $cases; do
  complete ${entry%%|*}
  expected=$(print -rl -- ${=entry#*|} | sed '/^$/d' | sort | tr '\n' ' ')
  [[ $offered == $expected ]] ||
    fail ${entry%%|*} offers "${offered% }" "${expected% }"
done
for entry in $insertions; do
  complete ${entry%%|*}
  [[ $result == ${entry#*|} ]] || fail ${entry%%|*} leaves "$result" ${entry#*|}
done
for entry in $lists; do
  complete ${entry%%|*}
  [[ $shown == ${entry#*|} ]] || fail ${entry%%|*} shows "$shown" ${entry#*|}
done
total=$(( $#cases + $#insertions + $#lists ))
print "zsh completion: $(( total - failures )) passed, $failures failed"
(( failures == 0 ))
