#!/usr/bin/env fish
# The fish completion of vandrel, run by fish itself: each command line of the
# tables goes to `complete --do-complete`, and the candidates (without their
# descriptions, or with them) must be exactly those given (in any order).
#
#   fish --no-config fish_test.fish COMPLETIONS_DIR
source (realpath $argv[1])/vandrel.fish
or exit 1
set work (mktemp -d)
cd $work
touch printer.toml part.bgcode ./-odd.bgcode
set files -odd.bgcode part.bgcode printer.toml
# Where vandrel reads a word that begins with "-" as an option, that name is
# ./-odd.bgcode: fish 4 offers it at once, fish 3 once "./" is typed, as for
# every name that begins with "." (in brackets: may be offered).
set dashed_files '[./-odd.bgcode]' part.bgcode printer.toml
set command_names help info load print

# Command line | what must be offered for its last word.
set cases \
    "vandrel |$command_names" \
    "vandrel -|-h --help -p --printer-config" \
    "vandrel -p |$dashed_files" \
    "vandrel -p ./|./-odd.bgcode ./part.bgcode ./printer.toml" \
    "vandrel --printer-config |$dashed_files" \
    "vandrel --printer-config=|--printer-config=-odd.bgcode --printer-config=part.bgcode --printer-config=printer.toml" \
    "vandrel -p printer.toml |$command_names" \
    "vandrel -p printer.toml -|-h --help" \
    "vandrel -pprinter.toml -|-h --help" \
    "vandrel --printer-config=printer.toml -|-h --help" \
    "vandrel -pprinter.toml |$command_names" \
    "vandrel --printer-config printer.toml |$command_names" \
    "vandrel --printer-config=printer.toml |$command_names" \
    "vandrel --printer-config=printer.toml l|load" \
    "vandrel -p printer.toml load |$dashed_files" \
    "vandrel -p printer.toml load ./-|./-odd.bgcode" \
    "vandrel -pprinter.toml load pa|part.bgcode" \
    "vandrel --printer-config=printer.toml load |$dashed_files" \
    "vandrel -p printer.toml load --|--print-immediately --help" \
    "vandrel -p printer.toml load --print-immediately -|-h --help" \
    "vandrel -p printer.toml load --print-immediately |$dashed_files" \
    "vandrel -p printer.toml load part.bgcode |" \
    "vandrel -p printer.toml load -- |$files" \
    "vandrel -p printer.toml load -- -|-odd.bgcode" \
    "vandrel -p printer.toml load -- part.bgcode |" \
    "vandrel -p printer.toml print |" \
    "vandrel -p printer.toml print -|-h --help" \
    "vandrel -p printer.toml info |" \
    "vandrel help |$command_names" \
    "vandrel help load |"

# Command line | the candidates with their descriptions, as "WORD -- TEXT",
# joined by ";".
set command_list "help -- Show the help of vandrel or of a command;\
info -- Show the state, temperatures and storages of the printer;\
load -- Upload a print file under a new UUID name;\
print -- Start printing a stored file"
set described_cases \
    "vandrel |$command_list" \
    "vandrel help |$command_list"

set failures 0
for entry in $cases
    set parts (string split -m 1 '|' -- $entry)
    set line $parts[1]
    set words (string split ' ' -- $parts[2] | string match -v '')
    set optional (string match -r -- '^\[(.*)\]$' $words | string match -rv -- '^\[')
    set expected (string match -v -- '[*' $words | sort)
    set offered (complete --do-complete "$line" | string replace -r '\t.*' '' | sort -u)
    for word in $optional
        set offered (string match -v -- $word $offered)
    end
    if test "$offered" != "$expected"
        echo "FAIL: '$line' offers [$offered], expected [$expected]"
        set failures (math $failures + 1)
    end
end
for entry in $described_cases
    set parts (string split -m 1 '|' -- $entry)
    set line $parts[1]
    set shown (complete --do-complete "$line" | string replace \t ' -- ' | sort | string join ';')
    if test "$shown" != "$parts[2]"
        echo "FAIL: '$line' shows [$shown], expected [$parts[2]]"
        set failures (math $failures + 1)
    end
end
rm -rf $work
set total (math (count $cases) + (count $described_cases))
echo "fish completion:" (math $total - $failures) "passed, $failures failed"
test $failures -eq 0
