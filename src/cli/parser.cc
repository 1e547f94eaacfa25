// match_args: one pass over the arguments with the command reached so far,
// then the check for what is missing.
#include "cli/parser.h"

#include <optional>
#include <utility>

#include "base/utf8.h"
#include "cli/edit_distance.h"

namespace vandrel {
namespace {

// An argument that is read as options rather than as a value. A lone "-" is a
// value: by custom it names standard input or a file called "-".
bool looks_like_option(std::string_view arg) {
  // "--" passes this test too, so run() has to check for it first, and option_value() does not
  // take it as a separate value.
  return arg.size() > 1 && arg[0] == '-';
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

class Matcher {
 public:
  Matcher(const CommandSpec& root, std::span<const std::string_view> args)
      : args_(args), path_{&root}, levels_{&matches_} {}
  // levels_ points at this object's own matches_, so a copied or moved Matcher would go on filling
  // the old one.
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  ParseOutcome run();

 private:
  // Each of these returns nullopt to go on with the next argument, or the
  // outcome that ends the matching.
  std::optional<ParseOutcome> long_option(std::string_view arg);
  std::optional<ParseOutcome> short_options(std::string_view arg);
  std::optional<ParseOutcome> use_option(
      const OptionSpec& option, std::optional<std::string_view> attached);
  std::optional<ParseOutcome> option_value(
      const OptionSpec& option, std::optional<std::string_view> attached);
  std::optional<ParseOutcome> value(std::string_view arg);
  std::optional<ParseOutcome> help_target(std::string_view name);
  ParseOutcome finish();

  UsageError error(std::string message,
                   std::vector<std::string> tips = {}) const {
    return UsageError{path_, std::move(message), std::move(tips)};
  }
  UsageError unrecognized_command(const CommandSpec& parent,
                                  std::string_view name) const;
  UsageError unexpected_option(std::string_view shown, std::string_view arg,
                               bool is_long) const;
  UsageError invalid_value(std::string_view text, const std::string& display,
                           Refusal refusal) const {
    return error("invalid value " + quoted(text) + " for " + quoted(display) +
                     ": " + refusal.reason,
                 std::move(refusal.tips));
  }

  const CommandSpec& command() const { return *path_.back(); }
  Matches& matches() { return *levels_.back(); }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;          // the argument to read next
  Matches matches_;               // of the top level
  CommandPath path_;              // the commands reached so far
  std::vector<Matches*> levels_;  // the matches of each command in path_
  // Counts for the current command only; value() sets it back to 0 when a command is chosen.
  std::size_t positionals_taken_ = 0;
  bool options_ended_ = false;
};

ParseOutcome Matcher::run() {
  // Looks at the whole command line, so it concerns the top level: a command given without
  // arguments of its own does not get here.
  if (args_.empty() && command().help_when_empty) {
    return HelpRequest{path_, /*as_usage_error=*/true};
  }
  while (next_ < args_.size()) {
    const std::string_view arg = args_[next_++];
    // Comes before any other reading of the argument, since short_options() steps through it by
    // UTF-8 sequences and messages quote it.
    if (!is_valid_utf8(arg)) {
      return error("invalid UTF-8 was detected in one or more arguments");
    }
    std::optional<ParseOutcome> outcome;
    if (options_ended_) {
      outcome = value(arg);
    } else if (arg == "--") {
      // A command without positionals has nothing that could follow "--", so it is refused there,
      // including before a command name.
      if (command().positionals.empty()) {
        return error("unexpected argument " + quoted(arg) + " found");
      }
      // The "--" itself is used up and fills no positional. A second one arrives with the flag set
      // and is taken as a value.
      options_ended_ = true;
    } else if (arg.starts_with("--")) {
      outcome = long_option(arg);
    } else if (looks_like_option(arg)) {
      outcome = short_options(arg);
    } else {
      outcome = value(arg);
    }
    if (outcome) return std::move(*outcome);
  }
  return finish();
}

std::optional<ParseOutcome> Matcher::long_option(std::string_view arg) {
  const std::string_view body = arg.substr(2);
  const std::size_t equals = body.find('=');
  // Without "=", equals is npos and the name is the whole body. For "--session=1" the name is
  // "session" and the attached value "1". Only the first "=" splits, so a value may contain more
  // of them.
  const std::string_view name = body.substr(0, equals);
  std::optional<std::string_view> attached;
  // "--session=" attaches an empty value, which differs from no value: the next argument is then
  // not used.
  if (equals != std::string_view::npos) attached = body.substr(equals + 1);
  const OptionSpec* option = find_long_option(command(), name);
  if (option == nullptr) {
    // Shows the name without its value: "--bogus=1" is reported as "--bogus". For "--=x" the name
    // is empty, so the whole argument is shown.
    return unexpected_option(
        name.empty() ? arg : arg.substr(0, 2 + name.size()), arg,
        /*is_long=*/true);
  }
  return use_option(*option, attached);
}

// Takes the characters after "-" one by one. In "-qvs1" the flags q and v are recorded, then s
// takes a value and gets the rest, "1", which ends the cluster.
std::optional<ParseOutcome> Matcher::short_options(std::string_view arg) {
  std::size_t pos = 1;
  while (pos < arg.size()) {
    // Steps by whole characters, so an unknown one of several bytes is reported complete and not
    // cut after its first byte.
    const std::size_t length = utf8_sequence_length(arg, pos);
    const std::string_view name = arg.substr(pos, length);
    pos += length;
    const OptionSpec* option = find_short_option(command(), name);
    if (option == nullptr) {
      return unexpected_option("-" + std::string(name), arg,
                               /*is_long=*/false);
    }
    if (option->kind == OptionSpec::Kind::kValue) {
      // The rest of the argument is the value; "-p=FILE" means "FILE", as
      // with the long form.
      std::optional<std::string_view> attached;
      std::string_view rest = arg.substr(pos);
      if (rest.starts_with('=')) rest.remove_prefix(1);
      // Tests the argument before "=" was removed: "-s=" gives an empty value, while "-s" gives
      // none and lets option_value() use the next argument.
      if (pos < arg.size()) attached = rest;
      return use_option(*option, attached);
    }
    if (auto outcome = use_option(*option, std::nullopt)) return outcome;
  }
  return std::nullopt;
}

std::optional<ParseOutcome> Matcher::use_option(
    const OptionSpec& option, std::optional<std::string_view> attached) {
  // Comes before the help check, so "--help=x" is a usage error and not a request for help. Short
  // clusters pass no attached value for a flag.
  if (option.kind != OptionSpec::Kind::kValue && attached) {
    return error("unexpected value " + quoted(*attached) + " for " +
                 quoted("--" + option.long_name) + ": the flag takes no value");
  }
  // Ends the matching at once. Required arguments are not checked, so "copy --help" works without
  // them.
  if (option.kind == OptionSpec::Kind::kHelp) return HelpRequest{path_};
  // The name alone shows a second use; what follows it does not matter.
  if (matches().contains(option.id)) {
    return error("the argument " + quoted(option_display(option)) +
                 " cannot be used multiple times");
  }
  if (option.kind == OptionSpec::Kind::kFlag) {
    matches().insert(option.id, true);
    return std::nullopt;
  }
  return option_value(option, attached);
}

std::optional<ParseOutcome> Matcher::option_value(
    const OptionSpec& option, std::optional<std::string_view> attached) {
  std::string_view text;
  if (attached) {
    text = *attached;
  } else if (next_ < args_.size() && !looks_like_option(args_[next_])) {
    text = args_[next_++];
    if (!is_valid_utf8(text)) {
      return error("invalid UTF-8 was detected in one or more arguments");
    }
  } else {
    const std::string attach_rule =
        "a value that begins with '-' has to be attached with '='";
    std::vector<std::string> tips;
    if (next_ < args_.size()) {
      tips.push_back(
          attach_rule + ": " +
          quoted("--" + option.long_name + "=" + std::string(args_[next_])));
    } else {
      tips.push_back(attach_rule);
    }
    return error("a value is required for " + quoted(option_display(option)) +
                     " but none was supplied",
                 std::move(tips));
  }
  auto converted = option.convert(text);
  if (!converted) {
    return invalid_value(text, option_display(option),
                         std::move(converted.error()));
  }
  matches().insert(option.id, std::move(*converted));
  return std::nullopt;
}

std::optional<ParseOutcome> Matcher::value(std::string_view arg) {
  const CommandSpec& current = command();
  if (!current.commands.empty()) {
    const CommandSpec* chosen = find_command(current, arg);
    if (chosen == nullptr) return unrecognized_command(current, arg);
    levels_.push_back(&matches().choose_command(chosen->name));
    path_.push_back(chosen);
    positionals_taken_ = 0;
    options_ended_ = false;
    return std::nullopt;
  }
  if (positionals_taken_ >= current.positionals.size()) {
    return error("unexpected argument " + quoted(arg) + " found");
  }
  if (current.is_help) return help_target(arg);
  const PositionalSpec& positional = current.positionals[positionals_taken_];
  auto converted = positional.convert(arg);
  if (!converted) {
    return invalid_value(arg, positional_display(positional),
                         std::move(converted.error()));
  }
  matches().insert(positional.id, std::move(*converted));
  ++positionals_taken_;
  return std::nullopt;
}

// The help command's positional names a command beside it, the help command
// itself included.
std::optional<ParseOutcome> Matcher::help_target(std::string_view name) {
  // The help command is reached through value(), so its parent is the entry just before it in
  // path_.
  const CommandSpec& parent = *path_[path_.size() - 2];
  const CommandSpec* target = find_command(parent, name);
  if (target == nullptr) return unrecognized_command(parent, name);
  // Stored as a std::string, the type finish() asks for when it takes the name out again.
  matches().insert(command().positionals[0].id, std::string(name));
  ++positionals_taken_;
  return std::nullopt;
}

ParseOutcome Matcher::finish() {
  const CommandSpec& current = command();
  // Comes before the checks for missing arguments, so "help" works without its parent's required
  // options. For "tool help copy" the path {tool, help} is cut to {tool} and extended to {tool,
  // copy}; with no name it stays {tool}.
  if (current.is_help) {
    CommandPath target(path_.begin(), path_.end() - 1);
    if (auto name = matches().take(current.positionals[0].id)) {
      // The lookup cannot fail: help_target() stored the name only after finding it in the same
      // parent.
      target.push_back(
          find_command(*target.back(), std::get<std::string>(*name)));
    }
    return HelpRequest{std::move(target)};
  }
  // Is reported before missing options, so a line that lacks both a command and a required option
  // names only the command.
  if (current.command_required && matches().command_name().empty()) {
    std::string names;
    std::string listed;
    for (const CommandSpec* level : path_) {
      names += (names.empty() ? "" : " ") + level->name;
    }
    for (const CommandSpec& known : current.commands) {
      listed += (listed.empty() ? "" : ", ") + known.name;
    }
    return error(quoted(names) +
                 " requires a command but none was provided\n  [commands: " +
                 listed + "]");
  }
  std::vector<std::string> missing;
  // Covers every command on the path, from the top level down, because an option may be required
  // above the command that was reached.
  for (std::size_t level = 0; level < path_.size(); ++level) {
    for (const OptionSpec& option : path_[level]->options) {
      if (option.required && !levels_[level]->contains(option.id)) {
        missing.push_back(option_display(option));
      }
    }
  }
  // Positionals fill from left to right, so those from positionals_taken_ on are the ones without
  // a value.
  for (std::size_t i = positionals_taken_; i < current.positionals.size();
       ++i) {
    if (current.positionals[i].required) {
      missing.push_back(positional_display(current.positionals[i]));
    }
  }
  if (!missing.empty()) {
    std::string message = "the following required arguments were not provided:";
    for (const std::string& shown : missing) message += "\n  " + shown;
    return error(std::move(message));
  }
  return std::move(matches_);
}

// Takes the parent as an argument because for "help cpy" the names to compare are those beside the
// help command, not those below the current one. The usage line still comes from path_.
UsageError Matcher::unrecognized_command(const CommandSpec& parent,
                                         std::string_view name) const {
  std::vector<std::string> names;
  for (const CommandSpec& known : parent.commands) names.push_back(known.name);
  std::vector<std::string> tips;
  if (auto similar = similar_name(name, names)) {
    tips.push_back("a similar command exists: " + quoted(*similar));
  }
  return error("unrecognized command " + quoted(name), std::move(tips));
}

// `shown` is the option alone, with its dashes, and `arg` the whole argument it came from, such as
// "--foo" and "--foo=1".
UsageError Matcher::unexpected_option(std::string_view shown,
                                      std::string_view arg,
                                      bool is_long) const {
  std::vector<std::string> tips;
  const std::string_view name = shown.substr(is_long ? 2 : 1);
  bool belongs_above = false;
  // The decrement in the condition makes the search start one level above the current command and
  // go up to the top level, stopping at the nearest match. For "copy -v" the path has 2 entries,
  // so level 0 is tried; at the top level the body never runs. It also keeps level + 1 inside
  // path_.
  for (std::size_t level = path_.size() - 1; level-- > 0 && !belongs_above;) {
    const OptionSpec* above = is_long ? find_long_option(*path_[level], name)
                                      : find_short_option(*path_[level], name);
    if (above != nullptr) {
      belongs_above = true;
      tips.push_back(quoted(shown) + " is an option of " +
                     quoted(path_[level]->name) + " and goes before " +
                     quoted(path_[level + 1]->name));
    }
  }
  if (is_long && !belongs_above) {
    std::vector<std::string> names;
    for (const OptionSpec& option : command().options) {
      names.push_back(option.long_name);
    }
    if (auto similar = similar_name(name, names)) {
      tips.push_back("a similar argument exists: " + quoted("--" + *similar));
    }
  }
  // Offered only while a positional is still free, since the value would be refused otherwise. The
  // help command is left out because its word has to name a command.
  if (!command().is_help && positionals_taken_ < command().positionals.size()) {
    tips.push_back("to pass " + quoted(arg) + " as a value, use " +
                   quoted("-- " + std::string(arg)));
  }
  return error("unexpected argument " + quoted(shown) + " found",
               std::move(tips));
}

}  // namespace

// The path in a help request or usage error points into `root`, so the grammar has to outlive the
// outcome.
ParseOutcome match_args(const CommandSpec& root,
                        std::span<const std::string_view> args) {
  Matcher matcher(root, args);
  return matcher.run();
}

}  // namespace vandrel
