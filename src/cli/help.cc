// Help texts: sections of two columns, each aligned on its own longest name;
// a row without a description has no trailing blanks.
#include "cli/help.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vandrel {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Appends nothing for an empty section, not even the title, so callers need not check whether a
// command has such rows.
void append_section(std::string& text, const char* title, const Rows& rows) {
  if (rows.empty()) return;
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  text += "\n";
  text += title;
  text += ":\n";
  for (const auto& [name, about] : rows) {
    text += "  " + name;
    if (!about.empty()) {
      // Pads to the longest name plus two blanks. With "-r, --root <DIR>" (16) as the longest,
      // "-h, --help" (10) gets 16 - 10 + 2 = 8 blanks. The subtraction cannot wrap, because width
      // is the maximum over these same rows.
      text += std::string(width - name.size() + 2, ' ') + about;
    }
    text += "\n";
  }
}

std::string option_row_name(const OptionSpec& option) {
  // Four blanks take the place of "-x, ", so the long names line up whether or not there is a
  // short form.
  std::string name = option.short_name != '\0'
                         ? std::string("-") + option.short_name + ", "
                         : std::string(4, ' ');
  return name + option_display(option);
}

std::string positional_usage(const PositionalSpec& positional) {
  return positional.required ? "<" + positional.value_name + ">"
                             : "[" + positional.value_name + "]";
}

void append_required_options(std::string& line, const CommandSpec& command) {
  for (const OptionSpec& option : command.options) {
    if (option.required) line += " " + option_display(option);
  }
}

}  // namespace

// `path` must not be empty: its front gives the program name and its back the command being
// described.
std::string usage_line(const CommandPath& path) {
  const CommandSpec& last = *path.back();
  std::string line = "Usage: " + path.front()->name;
  // The required options of the commands above belong on the line too, since
  // they have to stand before the command name; the help command needs none.
  for (std::size_t level = 1; level < path.size(); ++level) {
    // Tests the last command, not the one at this level: for "tool help" the required options of
    // "tool" are left out.
    if (!last.is_help) append_required_options(line, *path[level - 1]);
    line += " " + path[level]->name;
  }
  // The help option does not count, or every command would show "[OPTIONS]". Required options do
  // not count either, since they are spelled out next.
  const bool has_optional = std::any_of(
      last.options.begin(), last.options.end(), [](const OptionSpec& option) {
        return !option.required && option.kind != OptionSpec::Kind::kHelp;
      });
  if (has_optional) line += " [OPTIONS]";
  append_required_options(line, last);
  for (const PositionalSpec& positional : last.positionals) {
    line += " " + positional_usage(positional);
  }
  if (!last.commands.empty()) {
    line += last.command_required ? " <COMMAND>" : " [COMMAND]";
  }
  return line;
}

// One Rows buffer serves all three sections, so it has to be cleared between them or the rows of
// one would show up in the next.
std::string help_text(const CommandPath& path) {
  const CommandSpec& command = *path.back();
  std::string text;
  if (!command.about.empty()) text += command.about + "\n\n";
  text += usage_line(path) + "\n";
  Rows rows;
  for (const CommandSpec& child : command.commands) {
    rows.emplace_back(child.name, child.about);
  }
  append_section(text, "Commands", rows);
  rows.clear();
  for (const PositionalSpec& positional : command.positionals) {
    rows.emplace_back(positional_usage(positional), positional.about);
  }
  append_section(text, "Arguments", rows);
  rows.clear();
  for (const OptionSpec& option : command.options) {
    rows.emplace_back(option_row_name(option), option.about);
  }
  append_section(text, "Options", rows);
  return text;
}

std::string usage_error_report(const UsageError& error) {
  std::string text = "error: " + error.message + "\n";
  if (!error.tips.empty()) {
    text += "\n";
    for (const std::string& tip : error.tips) text += "  tip: " + tip + "\n";
  }
  // The usage line belongs to the command where matching stopped, the last in the error's path,
  // not to the top level.
  text += "\n" + usage_line(error.path) + "\n";
  text += "\nFor more information, try '--help'.\n";
  return text;
}

}  // namespace vandrel
