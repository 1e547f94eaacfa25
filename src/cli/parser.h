// The matching loop: it reads command-line arguments left to right against a
// grammar and ends with the matches, a request for help, or the first usage
// error.
#ifndef VANDREL_CLI_PARSER_H_
#define VANDREL_CLI_PARSER_H_

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/grammar.h"
#include "cli/matches.h"

namespace vandrel {

// Help was asked for: `-h`, `--help` or the help command, or (as a usage
// error) an empty command line where the grammar says so.
struct HelpRequest {
  CommandPath path;  // the command whose help to show
  bool as_usage_error = false;
};

// The command line does not fit the grammar.
struct UsageError {
  CommandPath path;  // the command whose usage line the report shows
  std::string message;
  std::vector<std::string> tips;
};

using ParseOutcome = std::variant<Matches, HelpRequest, UsageError>;

// Matches `args`, the arguments after the program path, against `root`. Each
// argument is checked when it is read, so that the first help request or usage
// error from the left decides the outcome; missing arguments are found after
// the last one. Returns the matches when the whole line fits.
//
// The forms: "--long", "--long=VALUE" and "--long VALUE"; "-s", "-sVALUE",
// "-s=VALUE" and "-s VALUE", short flags clustered as "-ab". A separate value
// must not begin with "-" unless it is "-" alone; such a value is attached.
// "--" ends the options of a command with positionals: each argument after it
// is a positional value.
ParseOutcome match_args(const CommandSpec& root,
                        std::span<const std::string_view> args);

}  // namespace vandrel

#endif  // VANDREL_CLI_PARSER_H_
