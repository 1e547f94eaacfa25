// The command line: its grammar, the parsed result Cli, and the help and usage
// texts.
#ifndef VANDREL_CLI_CLI_H_
#define VANDREL_CLI_CLI_H_

#include <span>
#include <string>
#include <variant>

#include "base/uuid.h"

namespace vandrel {

struct InfoCommand {};
struct LoadCommand {
  std::string filepath;
  bool print_immediately = false;
};
struct PrintCommand {
  Uuid file_id;
};
using Command = std::variant<InfoCommand, LoadCommand, PrintCommand>;

struct Cli {
  std::string printer_config;
  Command command;
};

// How the process ends when the command line does not lead to a run: help
// (status 0, text for standard output) or a usage error (status 2, text for
// standard error).
struct CliExit {
  int status = 0;
  std::string out;
  std::string err;
};

// Parses the process arguments (args[0] is the path the program was started by;
// its file name is the program name in usage texts). Returns Cli for a run, or
// CliExit.
std::variant<Cli, CliExit> parse_cli(std::span<const char* const> args);

}  // namespace vandrel

#endif  // VANDREL_CLI_CLI_H_
