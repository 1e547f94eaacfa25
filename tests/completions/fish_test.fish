#!/usr/bin/env fish
# The fish completion of vandrel, run by fish itself: each command line of the
# table goes to `complete --do-complete`, and the candidates (without their
# descriptions) must be exactly the words given (in any order).
#
#   fish --no-config fish_test.fish COMPLETIONS_DIR
source (realpath $argv[1])/vandrel.fish
or exit 1
set work (mktemp -d)
cd $work
touch printer.toml part.bgcode ./-odd.bgcode
set files -odd.bgcode part.bgcode printer.toml
set command_names help info load print

# Command line | what must be offered for its last word.
set cases \
    "vandrel |$command_names" \
    "vandrel -|-h --help -p --printer-config" \
    "vandrel -p |$files" \
    "vandrel --printer-config |$files" \
    "vandrel --printer-config=|--printer-config=-odd.bgcode --printer-config=part.bgcode --printer-config=printer.toml" \
    "vandrel -p printer.toml |$command_names" \
    "vandrel -p printer.toml -|-h --help" \
    "vandrel -pprinter.toml -|-h --help" \
    "vandrel --printer-config=printer.toml -|-h --help" \
    "vandrel -pprinter.toml |$command_names" \
    "vandrel --printer-config printer.toml |$command_names" \
    "vandrel --printer-config=printer.toml |$command_names" \
    "vandrel --printer-config=printer.toml l|load" \
    "vandrel -p printer.toml load |$files" \
    "vandrel -pprinter.toml load pa|part.bgcode" \
    "vandrel --printer-config=printer.toml load |$files" \
    "vandrel -p printer.toml load --|--print-immediately --help" \
    "vandrel -p printer.toml load --print-immediately -|-h --help" \
    "vandrel -p printer.toml load --print-immediately |$files" \
    "vandrel -p printer.toml load part.bgcode |" \
    "vandrel -p printer.toml load -- |$files" \
    "vandrel -p printer.toml load -- -|-odd.bgcode" \
    "vandrel -p printer.toml load -- part.bgcode |" \
    "vandrel -p printer.toml print |" \
    "vandrel -p printer.toml print -|-h --help" \
    "vandrel -p printer.toml info |" \
    "vandrel help |$command_names" \
    "vandrel help load |"

set failures 0
for entry in $cases
    set parts (string split -m 1 '|' -- $entry)
    set line $parts[1]
    set expected (string split ' ' -- $parts[2] | string match -v '' | sort)
    set offered (complete --do-complete "$line" | string replace -r '\t.*' '' | sort -u)
    if test "$offered" != "$expected"
        echo "FAIL: '$line' offers [$offered], expected [$expected]"
        set failures (math $failures + 1)
    end
end
rm -rf $work
echo "fish completion:" (math (count $cases) - $failures) "passed, $failures failed"
test $failures -eq 0
