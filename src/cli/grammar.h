// A command-line grammar as data: commands, their options and positional
// arguments, value names and how each value is converted. The matching loop
// (parser.h) and the help texts (help.h) both read it, so they cannot disagree.
#ifndef VANDREL_CLI_GRAMMAR_H_
#define VANDREL_CLI_GRAMMAR_H_

#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <variant>
#include <vector>

#include "base/uuid.h"

namespace vandrel {

// A value as the matching loop stores it: true for a flag, else the converted
// text.
using Value = std::variant<bool, std::string, Uuid>;

// Why a value's text was refused: the reason, which the usage error shows
// after "invalid value '<text>' for '<NAME>': ", and tips on what to give.
struct Refusal {
  std::string reason;
  std::vector<std::string> tips{};
};

// Converts the text of a value, or says why it is refused.
using Converter = tl::expected<Value, Refusal> (*)(std::string_view text);

// Takes any text unchanged.
tl::expected<Value, Refusal> convert_text(std::string_view text);
// Takes a UUID in one of the forms of parse_uuid, or its reason for refusing;
// a stored file's name ("UUID.bgcode") gets a tip with the UUID alone.
tl::expected<Value, Refusal> convert_uuid(std::string_view text);

struct OptionSpec {
  enum class Kind { kValue, kFlag, kHelp };

  std::string id{};  // the key of its value in Matches
  Kind kind = Kind::kValue;
  char short_name = '\0';    // '\0' when there is no short form
  std::string long_name{};   // without the leading "--"
  std::string value_name{};  // kValue only: shown as <VALUE_NAME>
  std::string about{};       // may be empty
  bool required = false;
  Converter convert = convert_text;  // kValue only
};

struct PositionalSpec {
  std::string id{};
  std::string value_name{};
  std::string about{};
  bool required = true;
  Converter convert = convert_text;
};

// A command: the top level (named after the program) or one of its commands.
// A command with commands of its own takes no positionals; its free words are
// command names.
struct CommandSpec {
  std::string name{};
  std::string about{};
  std::vector<OptionSpec> options{};
  std::vector<PositionalSpec> positionals{};
  std::vector<CommandSpec> commands{};
  bool command_required = false;
  // With no argument at all, show the help as a usage error.
  bool help_when_empty = false;
  // The generated help command: its one positional names the command whose
  // help to show, and it needs none of its parent's required options.
  bool is_help = false;
};

// The commands from the top level down to the one that matching reached.
using CommandPath = std::vector<const CommandSpec*>;

// Returns `root` with the generated help added: "-h, --help" on it and on
// every command, and a command "help" listed after the others.
CommandSpec with_help(CommandSpec root);

// The option of `command` with that long name or short name, or nullptr.
const OptionSpec* find_long_option(const CommandSpec& command,
                                   std::string_view long_name);
const OptionSpec* find_short_option(const CommandSpec& command,
                                    std::string_view short_name);
// The command of `parent` with exactly that name, or nullptr.
const CommandSpec* find_command(const CommandSpec& parent,
                                std::string_view name);

// The option as messages name it: "--long <VALUE_NAME>", or "--long" when it
// takes no value.
std::string option_display(const OptionSpec& option);
// The positional as messages name it: "<VALUE_NAME>".
std::string positional_display(const PositionalSpec& positional);

}  // namespace vandrel

#endif  // VANDREL_CLI_GRAMMAR_H_
