// The converters, the generated help option and command, and the lookups.
#include "cli/grammar.h"

#include <utility>

#include "base/ascii.h"

namespace vandrel {
namespace {

// The entry that add_help_option() and with_help() both use, so "-h, --help" reads the same on
// every command. kHelp makes the matching loop end with a help request instead of storing a value.
OptionSpec help_option() {
  return OptionSpec{.id = "help",
                    .kind = OptionSpec::Kind::kHelp,
                    .short_name = 'h',
                    .long_name = "help",
                    .about = "Print help"};
}

// Walks the whole command tree, so a command below another command gets the option too.
void add_help_option(CommandSpec& command) {
  command.options.push_back(help_option());
  for (CommandSpec& child : command.commands) add_help_option(child);
}

}  // namespace

tl::expected<Value, Refusal> convert_text(std::string_view text) {
  return Value(std::string(text));
}

tl::expected<Value, Refusal> convert_uuid(std::string_view text) {
  auto uuid = parse_uuid(text);
  if (uuid) return Value(*uuid);
  Refusal refusal{std::move(uuid.error())};
  // The name of the stored file, as the printer lists it, or its path.
  std::string_view name = text.substr(text.find_last_of('/') + 1);
  constexpr std::string_view kExtension = ".bgcode";
  if (name.size() > kExtension.size() &&
      equals_ignoring_ascii_case(name.substr(name.size() - kExtension.size()),
                                 kExtension)) {
    name.remove_suffix(kExtension.size());
    if (parse_uuid(name)) {
      refusal.tips.push_back("a stored file is named by its UUID alone: '" +
                             std::string(name) + "'");
    }
  }
  return tl::unexpected(std::move(refusal));
}

CommandSpec with_help(CommandSpec root) {
  // Has to run before the help command is appended: that command already lists its own help
  // option, and this walk would give it a second one.
  add_help_option(root);
  CommandSpec help{
      .name = "help",
      .about = "Print this message or the help of the given subcommand(s)",
      .options = {help_option()},
      .positionals = {{.id = "command",
                       .value_name = "COMMAND",
                       .about = "The command whose help to print",
                       .required = false}},
      .is_help = true};
  root.commands.push_back(std::move(help));
  return root;
}

const OptionSpec* find_long_option(const CommandSpec& command,
                                   std::string_view long_name) {
  for (const OptionSpec& option : command.options) {
    if (option.long_name == long_name) return &option;
  }
  return nullptr;
}

const OptionSpec* find_short_option(const CommandSpec& command,
                                    std::string_view short_name) {
  for (const OptionSpec& option : command.options) {
    // '\0' marks a missing short form, so it must not match a name. A character of several bytes
    // finds nothing, since it is compared whole with a single byte.
    if (option.short_name != '\0' &&
        short_name == std::string_view(&option.short_name, 1)) {
      return &option;
    }
  }
  return nullptr;
}

const CommandSpec* find_command(const CommandSpec& parent,
                                std::string_view name) {
  for (const CommandSpec& command : parent.commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string option_display(const OptionSpec& option) {
  std::string shown = "--" + option.long_name;
  if (option.kind == OptionSpec::Kind::kValue) {
    shown += " <" + option.value_name + ">";
  }
  return shown;
}

// Keeps the angle brackets for an optional positional too; positional_usage() in help.cc draws the
// "[NAME]" form.
std::string positional_display(const PositionalSpec& positional) {
  return "<" + positional.value_name + ">";
}

}  // namespace vandrel
