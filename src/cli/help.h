// The texts generated from a grammar: usage lines, help texts and the report
// of a usage error. The top level's name in the grammar is the program name.
#ifndef VANDREL_CLI_HELP_H_
#define VANDREL_CLI_HELP_H_

#include <string>

#include "cli/grammar.h"
#include "cli/parser.h"

namespace vandrel {

// Returns "Usage: " and the command line of the last command of `path`, e.g.
// "Usage: vandrel --printer-config <PRINTER_CONFIG> <COMMAND>", no line feed.
std::string usage_line(const CommandPath& path);

// Returns the help of the last command of `path`: its description, the usage
// line, and the sections "Commands:", "Arguments:" and "Options:" that apply.
std::string help_text(const CommandPath& path);

// Returns the report: "error: " and the message, the tips, the usage line, and
// a hint to ask for help.
std::string usage_error_report(const UsageError& error);

}  // namespace vandrel

#endif  // VANDREL_CLI_HELP_H_
