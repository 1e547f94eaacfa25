// Placeholder parser: `-p FILE info` only, until the declarative grammar lands.
#include "cli/cli.h"

namespace vandrel {

std::variant<Cli, CliExit> parse_cli(std::span<const char* const> args) {
  if (args.size() == 4 && std::string(args[1]) == "-p" &&
      std::string(args[3]) == "info") {
    return Cli{args[2], InfoCommand{}};
  }
  return CliExit{2, "", "error: unsupported command line\n"};
}

}  // namespace vandrel
