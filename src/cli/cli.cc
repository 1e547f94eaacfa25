// The vandrel grammar, and parse_cli: matching, then the values taken out of
// the matches into Cli, or the help or usage report as a CliExit.
#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "cli/grammar.h"
#include "cli/help.h"
#include "cli/matches.h"
#include "cli/parser.h"

namespace vandrel {
namespace {

constexpr int kHelpStatus = 0;
constexpr int kUsageStatus = 2;

// The ids under which the matches hold the values, shared by the grammar and
// the extraction so that the two cannot disagree.
constexpr std::string_view kPrinterConfig = "printer_config";
constexpr std::string_view kFilepath = "filepath";
constexpr std::string_view kPrintImmediately = "print_immediately";
constexpr std::string_view kFileId = "file_id";

// One row per alternative of Command: the command's grammar, and its values
// taken out of the matches. An alternative without a row does not compile.
// The matching loop has enforced the grammar, so every value asked for is
// present and of the type its converter gives. Neither the program nor its
// commands carry a description.
template <typename Alternative>
struct CommandRow;

template <>
struct CommandRow<InfoCommand> {
  static CommandSpec grammar() { return {.name = "info"}; }
  static InfoCommand extract(Matches&) { return {}; }
};

template <>
struct CommandRow<LoadCommand> {
  static CommandSpec grammar() {
    return {.name = "load",
            .options = {{.id = std::string(kPrintImmediately),
                         .kind = OptionSpec::Kind::kFlag,
                         .long_name = "print-immediately"}},
            .positionals = {
                {.id = std::string(kFilepath), .value_name = "FILEPATH"}}};
  }
  static LoadCommand extract(Matches& values) {
    LoadCommand load;
    load.filepath = std::get<std::string>(*values.take(kFilepath));
    load.print_immediately = values.take(kPrintImmediately).has_value();
    return load;
  }
};

template <>
struct CommandRow<PrintCommand> {
  static CommandSpec grammar() {
    return {.name = "print",
            .positionals = {{.id = std::string(kFileId),
                             .value_name = "FILE_ID",
                             .convert = convert_uuid}}};
  }
  static PrintCommand extract(Matches& values) {
    return {std::get<Uuid>(*values.take(kFileId))};
  }
};

template <std::size_t kIndex>
using CommandAt = std::variant_alternative_t<kIndex, Command>;
constexpr auto kCommandIndexes =
    std::make_index_sequence<std::variant_size_v<Command>>();

// The commands' grammars in the order of Command.
template <std::size_t... kIndex>
std::vector<CommandSpec> command_grammars(std::index_sequence<kIndex...>) {
  return {CommandRow<CommandAt<kIndex>>::grammar()...};
}

// The extraction of each command, in the order of Command.
using Extraction = Command (*)(Matches& values);
template <std::size_t... kIndex>
constexpr std::array<Extraction, sizeof...(kIndex)> command_extractions(
    std::index_sequence<kIndex...>) {
  return {[](Matches& values) -> Command {
    return CommandRow<CommandAt<kIndex>>::extract(values);
  }...};
}

// The grammar, named after the program as it was started; its commands are
// those of Command in their order, then the generated help.
CommandSpec vandrel_grammar(std::string program) {
  return with_help(CommandSpec{.name = std::move(program),
                               .options = {{.id = std::string(kPrinterConfig),
                                            .kind = OptionSpec::Kind::kValue,
                                            .short_name = 'p',
                                            .long_name = "printer-config",
                                            .value_name = "PRINTER_CONFIG",
                                            .required = true}},
                               .commands = command_grammars(kCommandIndexes),
                               .command_required = true,
                               .help_when_empty = true});
}

// The file name of the path the program was started by, shown as UTF-8.
std::string program_name(std::span<const char* const> args) {
  if (args.empty() || args[0] == nullptr) return "vandrel";
  std::string_view path = args[0];
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty()) return "vandrel";
  return lossy_utf8(path);
}

// Takes the values out of the matches of a command line that fits `grammar`.
Cli extract(const CommandSpec& grammar, Matches matches) {
  static constexpr auto kExtractions = command_extractions(kCommandIndexes);
  Cli cli;
  cli.printer_config = std::get<std::string>(*matches.take(kPrinterConfig));
  auto chosen = std::move(*matches.take_command());
  const std::string& name = chosen.first;
  // The chosen command is one of the grammar's first commands, whose
  // positions are those of Command: the help command never gets here.
  const auto row = std::find_if(
      grammar.commands.begin(), grammar.commands.end(),
      [&name](const CommandSpec& command) { return command.name == name; });
  cli.command = kExtractions.at(
      static_cast<std::size_t>(row - grammar.commands.begin()))(chosen.second);
  return cli;
}

}  // namespace

std::variant<Cli, CliExit> parse_cli(std::span<const char* const> args) {
  const CommandSpec grammar = vandrel_grammar(program_name(args));
  std::vector<std::string_view> arguments;
  for (std::size_t i = 1; i < args.size(); ++i) arguments.push_back(args[i]);

  ParseOutcome outcome = match_args(grammar, arguments);
  if (auto* help = std::get_if<HelpRequest>(&outcome)) {
    if (help->as_usage_error) {
      return CliExit{kUsageStatus, "", help_text(help->path)};
    }
    return CliExit{kHelpStatus, help_text(help->path), ""};
  }
  if (auto* error = std::get_if<UsageError>(&outcome)) {
    return CliExit{kUsageStatus, "", usage_error_report(*error)};
  }
  return extract(grammar, std::move(std::get<Matches>(outcome)));
}

}  // namespace vandrel
