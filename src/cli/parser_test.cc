// The matching loop on a grammar of its own, for what the vandrel grammar does
// not reach: clusters of short flags, converted option values, an optional
// positional, and a command with commands below it.
#include "cli/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

// No option is required, so the cases can leave them all out. "session" uses convert_uuid, which
// gives the tests a value that can fail to convert, and "remote" has a command below it, for paths
// of three levels.
CommandSpec test_grammar() {
  using Kind = OptionSpec::Kind;
  return with_help(CommandSpec{
      .name = "tool",
      .options = {{.id = "verbose",
                   .kind = Kind::kFlag,
                   .short_name = 'v',
                   .long_name = "verbose"},
                  {.id = "quiet",
                   .kind = Kind::kFlag,
                   .short_name = 'q',
                   .long_name = "quiet"},
                  {.id = "session",
                   .kind = Kind::kValue,
                   .short_name = 's',
                   .long_name = "session",
                   .value_name = "SESSION",
                   .convert = convert_uuid}},
      .commands = {{.name = "copy",
                    .positionals =
                        {{.id = "from", .value_name = "FROM"},
                         {.id = "to", .value_name = "TO", .required = false}}},
                   {.name = "remote",
                    .commands = {{.name = "add",
                                  .positionals = {{.id = "url",
                                                   .value_name = "URL"}}}},
                    .command_required = true}},
      .command_required = true});
}

// The vector lets a case be written as a braced list. The views refer to string literals, so they
// stay valid after the call.
ParseOutcome match(const CommandSpec& grammar,
                   const std::vector<std::string_view>& args) {
  return match_args(grammar, args);
}

// The message of the usage error, or a note that there was none.
std::string message_of(const ParseOutcome& outcome) {
  if (const auto* error = std::get_if<UsageError>(&outcome)) {
    return error->message;
  }
  return "(no usage error)";
}

TEST(MatchArgsTest, ShortFlagsClusterAndTheValueEndsTheCluster) {
  const CommandSpec grammar = test_grammar();
  // Three spellings of the same line: separate value, value joined to the cluster, and value
  // joined with "=". The order of the flags changes too and must not matter.
  static const std::vector<std::string_view> lines[] = {
      {"-vq", "-s", "00000000000000000000000000000001", "remote", "add", "u"},
      {"-qvs00000000000000000000000000000001", "remote", "add", "u"},
      {"-q", "-vs=00000000000000000000000000000001", "remote", "add", "u"},
  };
  for (const auto& line : lines) {
    ParseOutcome outcome = match(grammar, line);
    // Not const, because take() and take_command() below remove what they return.
    auto* matches = std::get_if<Matches>(&outcome);
    ASSERT_NE(nullptr, matches) << line[0] << ": " << message_of(outcome);
    EXPECT_TRUE(matches->contains("verbose")) << line[0];
    EXPECT_TRUE(matches->contains("quiet")) << line[0];
    const auto session = matches->take("session");
    ASSERT_TRUE(session.has_value()) << line[0];
    // The input has no hyphens and the output does, which shows that a Uuid was stored and not the
    // text.
    EXPECT_EQ("00000000-0000-0000-0000-000000000001",
              to_string(std::get<Uuid>(*session)));
    EXPECT_FALSE(matches->take("session").has_value()) << "taken once";
    auto command = matches->take_command();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ("remote", command->first);
    // Each command's matches are held by those of its parent, so "add" is found inside "remote"
    // and not at the top level.
    auto below = command->second.take_command();
    ASSERT_TRUE(below.has_value());
    EXPECT_EQ("add", below->first);
    EXPECT_EQ("u", std::get<std::string>(*below->second.take("url")));
  }
}

// Many lines hold a second problem further right, or words that would fit, and the message has to
// be about the first.
TEST(MatchArgsTest, TheFirstProblemFromTheLeftDecides) {
  const CommandSpec grammar = test_grammar();
  // In "-v\xC3\xA9" the two bytes form one character and must appear together. In "copy a -- b c"
  // the "--" fills no positional, so "b" goes to TO and "c" is one too many. "copy -v a" fails
  // because "-v" belongs to "tool" and is not looked up there once "copy" is reached. A lone
  // "copy" misses only FROM, as TO is optional.
  static const struct {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{"-vv"}, "the argument '--verbose' cannot be used multiple times"},
      {{"-v", "--verbose", "--bogus"},
       "the argument '--verbose' cannot be used multiple times"},
      {{"--bogus", "-vv"}, "unexpected argument '--bogus' found"},
      {{"-vx"}, "unexpected argument '-x' found"},
      {{"-v\xC3\xA9"}, "unexpected argument '-\xC3\xA9' found"},
      {{"--session=1", "copy", "a"},
       "invalid value '1' for '--session <SESSION>': invalid length: expected "
       "length 32 for simple format, found 1"},
      {{"-s1", "--session", "2"},
       "invalid value '1' for '--session <SESSION>': invalid length: expected "
       "length 32 for simple format, found 1"},
      {{"copy", "a", "b", "c"}, "unexpected argument 'c' found"},
      {{"copy", "a", "--", "b", "c"}, "unexpected argument 'c' found"},
      {{"copy", "-v", "a"}, "unexpected argument '-v' found"},
      {{"remote"},
       "'tool remote' requires a command but none was provided\n"
       "  [commands: add]"},
      {{"remote", "ad"}, "unrecognized command 'ad'"},
      {{"remote", "add"},
       "the following required arguments were not provided:\n  <URL>"},
      {{"copy"},
       "the following required arguments were not provided:\n  <FROM>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message, message_of(match(grammar, c.args))) << c.args[0];
  }
}

TEST(MatchArgsTest, AnOptionalPositionalMayBeLeftOut) {
  const CommandSpec grammar = test_grammar();
  ParseOutcome one = match(grammar, {"copy", "a"});
  ASSERT_TRUE(std::holds_alternative<Matches>(one)) << message_of(one);
  auto command = std::get<Matches>(one).take_command();
  // An optional positional that was left out has no entry at all, rather than an empty text.
  EXPECT_FALSE(command->second.contains("to"));

  // After the first "--" both "-a" and a second "--" are plain values, so they fill FROM and TO.
  ParseOutcome two = match(grammar, {"copy", "--", "-a", "--"});
  ASSERT_TRUE(std::holds_alternative<Matches>(two)) << message_of(two);
  command = std::get<Matches>(two).take_command();
  EXPECT_EQ("-a", std::get<std::string>(*command->second.take("from")));
  EXPECT_EQ("--", std::get<std::string>(*command->second.take("to")));
}

TEST(MatchArgsTest, HelpNamesThePathOfCommands) {
  const CommandSpec grammar = test_grammar();
  // "help copy" and "copy --help" have to give the same path, without "help" in it. In "remote -h
  // add" the option is read before "add", so the path stops at "remote".
  static const struct {
    std::vector<std::string_view> args;
    std::vector<std::string> path;
  } cases[] = {
      {{"-h"}, {"tool"}},
      {{"help"}, {"tool"}},
      {{"help", "copy"}, {"tool", "copy"}},
      {{"copy", "--help"}, {"tool", "copy"}},
      {{"remote", "add", "-h"}, {"tool", "remote", "add"}},
      {{"remote", "-h", "add"}, {"tool", "remote"}},
  };
  for (const auto& c : cases) {
    ParseOutcome outcome = match(grammar, c.args);
    const auto* help = std::get_if<HelpRequest>(&outcome);
    ASSERT_NE(nullptr, help) << c.args[0] << ": " << message_of(outcome);
    std::vector<std::string> names;
    // Compares names, since the path holds pointers into the grammar.
    for (const CommandSpec* command : help->path)
      names.push_back(command->name);
    EXPECT_EQ(c.path, names) << c.args[0];
    // Help that was asked for is no usage error; run() sets the mark only for an empty line.
    EXPECT_FALSE(help->as_usage_error);
  }
  // Only a grammar that asks for it shows help for an empty line.
  EXPECT_EQ(
      "'tool' requires a command but none was provided\n"
      "  [commands: copy, remote, help]",
      message_of(match(grammar, {})));
}

}  // namespace
}  // namespace vandrel
