// The vandrel grammar, and parse_cli: matching, then the values taken out of
// the matches into Cli, or the help or usage report as a CliExit.
#include "cli/cli.h"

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

// The grammar, named after the program as it was started. Neither the program
// nor its commands carry a description.
CommandSpec vandrel_grammar(std::string program) {
  return with_help(CommandSpec{
      .name = std::move(program),
      .options = {{.id = "printer_config",
                   .kind = OptionSpec::Kind::kValue,
                   .short_name = 'p',
                   .long_name = "printer-config",
                   .value_name = "PRINTER_CONFIG",
                   .required = true}},
      .commands =
          {
              {.name = "info"},
              {.name = "load",
               .options = {{.id = "print_immediately",
                            .kind = OptionSpec::Kind::kFlag,
                            .long_name = "print-immediately"}},
               .positionals = {{.id = "filepath", .value_name = "FILEPATH"}}},
              {.name = "print",
               .positionals = {{.id = "file_id",
                                .value_name = "FILE_ID",
                                .convert = convert_uuid}}},
          },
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

// The matching loop has enforced the grammar, so every value asked for here is
// present and of the type its converter gives.
Cli extract(Matches matches) {
  Cli cli;
  cli.printer_config = std::get<std::string>(*matches.take("printer_config"));
  auto [name, command] = std::move(*matches.take_command());
  if (name == "info") {
    cli.command = InfoCommand{};
  } else if (name == "load") {
    LoadCommand load;
    load.filepath = std::get<std::string>(*command.take("filepath"));
    load.print_immediately = command.take("print_immediately").has_value();
    cli.command = std::move(load);
  } else {
    cli.command = PrintCommand{std::get<Uuid>(*command.take("file_id"))};
  }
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
  return extract(std::move(std::get<Matches>(outcome)));
}

}  // namespace vandrel
