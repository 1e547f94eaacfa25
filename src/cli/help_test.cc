// Help texts and usage lines generated from a grammar of the test's own: every
// kind of row, and the required options of the commands above a command.
#include "cli/help.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Leaves some fields out on purpose of the rows: "--dry-run" and "TO" have no description, and
// "--dry-run" has no short form. "--root" is required, so it has to appear in the usage line of
// "copy" as well. with_help() appends "help", which makes "copy" commands[0] and "help"
// commands[1].
CommandSpec test_grammar() {
  using Kind = OptionSpec::Kind;
  return with_help(CommandSpec{
      .name = "tool",
      .about = "Moves files about",
      .options = {{.id = "root",
                   .kind = Kind::kValue,
                   .short_name = 'r',
                   .long_name = "root",
                   .value_name = "DIR",
                   .about = "Where to start",
                   .required = true},
                  {.id = "dry_run",
                   .kind = Kind::kFlag,
                   .long_name = "dry-run"}},
      .commands =
          {{.name = "copy",
            .about = "Copy a file",
            .positionals =
                {{.id = "from", .value_name = "FROM", .about = "The original"},
                 {.id = "to", .value_name = "TO", .required = false}}}},
      .command_required = true});
}

TEST(HelpTextTest, SectionsAlignOnTheirOwnLongestName) {
  const CommandSpec grammar = test_grammar();
  // "--dry-run" is the optional option that brings in "[OPTIONS]". The Commands column is 4 wide
  // and the Options column 16, so descriptions start at different places. The "--dry-run" line
  // ends right after the name.
  EXPECT_EQ(
      "Moves files about\n"
      "\n"
      "Usage: tool [OPTIONS] --root <DIR> <COMMAND>\n"
      "\n"
      "Commands:\n"
      "  copy  Copy a file\n"
      "  help  Print this message or the help of the given subcommand(s)\n"
      "\n"
      "Options:\n"
      "  -r, --root <DIR>  Where to start\n"
      "      --dry-run\n"
      "  -h, --help        Print help\n",
      help_text({&grammar}));
  // No "[OPTIONS]" here, because the one option of "copy" is the generated help. "--root <DIR>"
  // stands before "copy", as it has to on a real command line, and the optional "TO" is in square
  // brackets.
  EXPECT_EQ(
      "Copy a file\n"
      "\n"
      "Usage: tool --root <DIR> copy <FROM> [TO]\n"
      "\n"
      "Arguments:\n"
      "  <FROM>  The original\n"
      "  [TO]\n"
      "\n"
      "Options:\n"
      "  -h, --help  Print help\n",
      help_text({&grammar, &grammar.commands[0]}));
}

TEST(HelpTextTest, UsageErrorReportShowsTipsThenTheUsageLine) {
  const CommandSpec grammar = test_grammar();
  EXPECT_EQ(
      "error: unrecognized command 'cpy'\n"
      "\n"
      "  tip: a similar command exists: 'copy'\n"
      "\n"
      "Usage: tool [OPTIONS] --root <DIR> <COMMAND>\n"
      "\n"
      "For more information, try '--help'.\n",
      usage_error_report(UsageError{{&grammar},
                                    "unrecognized command 'cpy'",
                                    {"a similar command exists: 'copy'"}}));
  // Without tips the block and its blank line disappear. The usage line of "help" leaves out
  // "--root <DIR>", although its parent requires it.
  EXPECT_EQ(
      "error: unexpected argument 'x' found\n"
      "\n"
      "Usage: tool help [COMMAND]\n"
      "\n"
      "For more information, try '--help'.\n",
      usage_error_report(UsageError{{&grammar, &grammar.commands[1]},
                                    "unexpected argument 'x' found",
                                    {}}));
}

}  // namespace
}  // namespace vandrel
