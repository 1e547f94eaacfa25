# fish completion for vandrel: the commands, -p/--printer-config with a file,
# load's --print-immediately and file, and the help options.

# Whether WHAT belongs at the cursor, from the words before it: "config" (no
# command yet and no -p/--printer-config given), "command" (no command yet, or
# help's command, not given yet), "load-flag" (load's --print-immediately, not
# given yet) or "load-file" (load's file, not given yet).
function __vandrel_wants -a what
    set -l words (commandline -opc)
    set -e words[1]
    set -l command
    set -l config_given 0
    set -l flag_given 0
    set -l options_ended 0
    set -l arguments 0
    while set -q words[1]
        set -l word $words[1]
        set -e words[1]
        if test -z "$command"
            switch $word
                case -p --printer-config
                    # Given only once its file is: right after it, its file is
                    # what is being completed.
                    set -q words[1]; and set config_given 1
                    set -e words[1]
                # "-p" alone matched above; fish 4 has no "?" wildcard.
                case '-p*' '--printer-config=*'
                    set config_given 1
                case '-*'
                case '*'
                    set command $word
            end
        else if test $options_ended = 0 -a "$word" = --
            set options_ended 1
        else if test $options_ended = 0 -a "$word" = --print-immediately
            set flag_given 1
        else if test $options_ended = 1; or not string match -q -- '-*' $word
            set arguments (math $arguments + 1)
        end
    end
    switch $what
        case config
            test -z "$command" -a $config_given = 0
        case command
            test -z "$command"
            or test "$command" = help -a $arguments = 0
        case load-flag
            test "$command" = load -a $flag_given = 0
        case load-file
            # A word that begins with "-" before "--" is an option to vandrel,
            # whatever file it names.
            test "$command" = load -a $arguments = 0
            and begin
                test $options_ended = 1
                or not string match -q -- '-*' (commandline -ct)
            end
        case '*'
            return 1
    end
end

# Files for a value of vandrel's. vandrel reads a word of its own that begins
# with "-" before "--" as an option, so a name that begins with "-" is given
# there as ./NAME (which fish, as for every name that begins with ".", offers
# once "./" is typed); attached to its option (--printer-config=NAME, -pNAME)
# or after "--" it stays as it is.
function __vandrel_files
    set -l value (commandline -ct)
    set -l attached (string match -r -- '^(?:--printer-config=|-p)(.*)' $value)
    and set value $attached[2]
    # fish completes file names for a command that has no completions.
    set -l names (complete -C"__vandrel_files_of $value")
    if set -q attached[1]; or contains -- -- (commandline -opc)
        printf '%s\n' $names
    else
        string replace -r -- '^-' ./- $names
    end
end

complete -c vandrel -f
complete -c vandrel -s h -l help -d 'Print help'
complete -c vandrel -n "__vandrel_wants config" -s p -l printer-config \
    -x -a '(__vandrel_files)' -d 'Printer configuration file'
complete -c vandrel -n "__vandrel_wants command" \
    -a info -d 'Show the state, temperatures and storages of the printer'
complete -c vandrel -n "__vandrel_wants command" \
    -a load -d 'Upload a print file under a new UUID name'
complete -c vandrel -n "__vandrel_wants command" \
    -a print -d 'Start printing a stored file'
complete -c vandrel -n "__vandrel_wants command" \
    -a help -d 'Show the help of vandrel or of a command'
complete -c vandrel -n "__vandrel_wants load-flag" \
    -l print-immediately -d 'Start printing the file after the upload'
complete -c vandrel -n "__vandrel_wants load-file" -a '(__vandrel_files)'
