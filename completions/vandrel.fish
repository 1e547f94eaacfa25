# fish completion for vandrel: the commands, -p/--printer-config with a file,
# load's --print-immediately and file, and the help options.

set -l commands info load print help
complete -c vandrel -f
complete -c vandrel -s h -l help -d 'Print help'
complete -c vandrel -n "not __fish_seen_subcommand_from $commands" \
    -s p -l printer-config -r -F -d 'Printer configuration file'
complete -c vandrel -n "not __fish_seen_subcommand_from $commands" \
    -a info -d 'Show the state, temperatures and storages of the printer'
complete -c vandrel -n "not __fish_seen_subcommand_from $commands" \
    -a load -d 'Upload a print file under a new UUID name'
complete -c vandrel -n "not __fish_seen_subcommand_from $commands" \
    -a print -d 'Start printing a stored file'
complete -c vandrel -n "not __fish_seen_subcommand_from $commands" \
    -a help -d 'Show the help of vandrel or of a command'
complete -c vandrel -n "__fish_seen_subcommand_from load" \
    -l print-immediately -d 'Start printing the file after the upload'
complete -c vandrel -n "__fish_seen_subcommand_from load" -F
complete -c vandrel -n "__fish_seen_subcommand_from help" -a "$commands"
