// The command line end to end: the built binary's help texts, its usage-error
// reports and their exit statuses, and command lines that get past the parser.
// Every case names a configuration file that does not exist, so a report
// without a FileError shows that the file was never read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_vandrel.h"

namespace vandrel::testing {
namespace {

// Serves two streams: standard output when help is asked for, and standard error when the command
// line is empty. The comparison is exact, so the column alignment and the final line feed are part
// of what is tested. The text begins right after the opening parenthesis, which keeps a blank line
// from appearing before "Usage:".
constexpr const char* kTopHelp =
    R"(Usage: vandrel --printer-config <PRINTER_CONFIG> <COMMAND>

Commands:
  info
  load
  print
  help   Print this message or the help of the given subcommand(s)

Options:
  -p, --printer-config <PRINTER_CONFIG>
  -h, --help                             Print help
)";

// The usage line has no [OPTIONS] although -h is listed below it; among the commands' usage lines
// only that of load shows the word, and load is the one with a flag of its own.
constexpr const char* kInfoHelp =
    R"(Usage: vandrel --printer-config <PRINTER_CONFIG> info

Options:
  -h, --help  Print help
)";

// The description of -h stands further right here than in the help of info, because the column is
// set by the longer --print-immediately. A longer flag name would move it again and change this
// text.
constexpr const char* kLoadHelp =
    R"(Usage: vandrel --printer-config <PRINTER_CONFIG> load [OPTIONS] <FILEPATH>

Arguments:
  <FILEPATH>

Options:
      --print-immediately
  -h, --help               Print help
)";

constexpr const char* kPrintHelp =
    R"(Usage: vandrel --printer-config <PRINTER_CONFIG> print <FILE_ID>

Arguments:
  <FILE_ID>

Options:
  -h, --help  Print help
)";

// Unlike the other help texts, this one opens with a description, and its usage line leaves out
// --printer-config: the help command works without a configuration, as the cases without -p show.
constexpr const char* kHelpHelp =
    R"(Print this message or the help of the given subcommand(s)

Usage: vandrel help [COMMAND]

Arguments:
  [COMMAND]  The command whose help to print

Options:
  -h, --help  Print help
)";

// The usage lines from here on repeat the one in the matching help text, but without a line feed,
// since the usage-error test adds the line feeds around them itself. A change to a command's
// syntax therefore has to be made in both constants.
constexpr const char* kTopUsage =
    "Usage: vandrel --printer-config <PRINTER_CONFIG> <COMMAND>";
constexpr const char* kInfoUsage =
    "Usage: vandrel --printer-config <PRINTER_CONFIG> info";
constexpr const char* kLoadUsage =
    "Usage: vandrel --printer-config <PRINTER_CONFIG> load [OPTIONS] "
    "<FILEPATH>";
constexpr const char* kPrintUsage =
    "Usage: vandrel --printer-config <PRINTER_CONFIG> print <FILE_ID>";
// Errors in the arguments of help are reported with this line and not with the top-level one;
// `help lod` is such a case.
constexpr const char* kHelpUsage = "Usage: vandrel help [COMMAND]";

// The path has to stay absent on the machine that runs the tests. If it existed, the accepted
// command lines would get past the missing file and no longer end in kMissingFile.
constexpr const char* kNoConfig = "/nonexistent/printer.toml";
// The hyphenated form, with groups of 8, 4, 4, 4 and 12 digits, 36 characters in all. The
// malformed identifiers in the usage-error cases are mostly small changes to it, so that each one
// breaks a particular rule.
constexpr const char* kUuid = "67e55044-10b1-426f-9247-bb680e5fe0c8";
// Error 2 is ENOENT, the system's answer for a path that does not exist. An empty path gives the
// same error, which is why `-p ""` can stand among the accepted cases with this report.
constexpr const char* kMissingFile =
    "Error: FileError(not found: No such file or directory (os error 2))\n";

// Renders a command line for failure messages. Each argument is quoted separately, so that an
// empty one stays visible and one with spaces is not taken for two: the arguments -p and "" give
// vandrel '-p' ''. The quotes are for reading only; quotes inside an argument are not escaped, and
// bytes that are not UTF-8 go out unchanged.
std::string shown(const std::vector<std::string>& args) {
  std::string line = "vandrel";
  for (const std::string& arg : args) line += " '" + arg + "'";
  return line;
}

TEST(CliHelp, GoesToStandardOutputWithStatus0) {
  // The cases vary where the request stands: as an option, as the help command, and before or
  // after a command name. Several would be usage errors without it: `print --help` lacks both the
  // configuration and FILE_ID, and in `-hp` the p has no value. They pass because the request is
  // acted on before such checks.
  static const struct {
    std::vector<std::string> args;
    const char* help;
  } cases[] = {
      {{"--help"}, kTopHelp},
      {{"-h"}, kTopHelp},
      {{"help"}, kTopHelp},
      {{"-p", kNoConfig, "--help"}, kTopHelp},
      {{"--printer-config", kNoConfig, "help"}, kTopHelp},
      // The first help request from the left wins over what follows it.
      {{"-h", "--bogus", "\xFF"}, kTopHelp},
      {{"-hp"}, kTopHelp},
      {{"help", "info"}, kInfoHelp},
      {{"info", "--help"}, kInfoHelp},
      {{"-p", kNoConfig, "info", "-h"}, kInfoHelp},
      {{"help", "load"}, kLoadHelp},
      {{"load", "-h"}, kLoadHelp},
      {{"-p", kNoConfig, "load", "part.bgcode", "--print-immediately", "-h"},
       kLoadHelp},
      {{"help", "print"}, kPrintHelp},
      {{"print", "--help"}, kPrintHelp},
      // The help of print comes before the value is converted.
      {{"print", "--help", "not-a-uuid"}, kPrintHelp},
      {{"help", "help"}, kHelpHelp},
      {{"help", "--help"}, kHelpHelp},
      {{"help", "-h"}, kHelpHelp},
      {{"help", "--", "load"}, kLoadHelp},
  };
  // The expectations do not stop the test, so one failing case leaves the others running, and the
  // rendered command line tells which one it was.
  for (const auto& c : cases) {
    const RunResult result = run_vandrel(c.args);
    EXPECT_EQ(0, result.status) << shown(c.args);
    // The expected text is a plain pointer, but `out` is a string class, so the contents are
    // compared and not the addresses.
    EXPECT_EQ(c.help, result.out) << shown(c.args);
    EXPECT_EQ("", result.err) << shown(c.args);
  }
}

// The text is the one --help prints, but nobody asked for it, so it counts as an error: a script
// that forgets the arguments sees status 2 and nothing on its standard output. Giving only the
// configuration is a different case, and gets the short "requires a command" report instead.
TEST(CliHelp, EmptyCommandLineGoesToStandardErrorWithStatus2) {
  const RunResult result = run_vandrel({});
  EXPECT_EQ(2, result.status);
  EXPECT_EQ("", result.out);
  EXPECT_EQ(kTopHelp, result.err);
}

TEST(CliHelp, UsageLinesNameTheProgramAsStarted) {
  // The expected texts contain only printer-tool, so this also checks that the directory part of
  // argv[0] is dropped.
  const std::string argv0 = "/usr/local/bin/printer-tool";
  // This run comes first because its result also tells whether a wrapper is in use. The skip
  // leaves the test at once, so the expectations and the second run below are then not reached.
  const RunResult help = run_command(vandrel_command({"help", "load"}, argv0));
  // A wrapper such as valgrind does not pass argv[0] on.
  if (help.wrapped) GTEST_SKIP() << "argv[0] is the wrapper's to give";
  EXPECT_EQ(0, help.status);
  // Only the line with the program's name is compared; the remainder of this help is covered by
  // kLoadHelp.
  EXPECT_TRUE(help.out.starts_with(
      "Usage: printer-tool --printer-config <PRINTER_CONFIG> load "
      "[OPTIONS] <FILEPATH>\n"))
      << help.out;
  // A usage error is tried as well because it shows the name in two places, the message and the
  // usage line. The complete report is compared, so both have to follow argv[0].
  const RunResult error =
      run_command(vandrel_command({"-p", kNoConfig}, argv0));
  EXPECT_EQ(2, error.status);
  EXPECT_EQ(
      "error: 'printer-tool' requires a command but none was provided\n"
      "  [commands: info, load, print, help]\n"
      "\n"
      "Usage: printer-tool --printer-config <PRINTER_CONFIG> <COMMAND>\n"
      "\n"
      "For more information, try '--help'.\n",
      error.err);
}

TEST(CliUsageError, ReportsOnStandardErrorWithStatus2) {
  // Positions in the FILE_ID messages count characters from 1: in the name ending in .bgcode, 36
  // characters precede the dot, so it is found at 37. Groups count from 0, so a last group with 11
  // digits is reported as group 4. A leading hyphen adds a group, which makes six. A value without
  // hyphens is measured against 32 digits, but inside braces it is reported as one group where
  // five are expected.
  static const struct {
    // Strings rather than parsed values, because the cases need arguments that are empty or hold
    // bytes that are not UTF-8.
    std::vector<std::string> args;
    // Ends with a line feed of its own, also when tips follow the message; the comparison below
    // adds the blank line after it.
    const char* report;  // "error: " and the message, then any tips
    // Tells how far the parser had got. A repeated -p before the command name is reported with the
    // top-level line, whereas -p after info is reported with the line of info. Invalid UTF-8
    // follows the same rule: in the command name it gives the top-level line, in the file path of
    // load that of load.
    const char* usage;
  } cases[] = {
      // No command.
      {{"-p", kNoConfig},
       "error: 'vandrel' requires a command but none was provided\n"
       "  [commands: info, load, print, help]\n",
       kTopUsage},
      // Unknown commands: only the exact name counts; a near one is named.
      {{"-p", kNoConfig, "inf"},
       "error: unrecognized command 'inf'\n"
       "\n"
       "  tip: a similar command exists: 'info'\n",
       kTopUsage},
      {{"-p", kNoConfig, "Info"},
       "error: unrecognized command 'Info'\n"
       "\n"
       "  tip: a similar command exists: 'info'\n",
       kTopUsage},
      {{"-p", kNoConfig, "LOAD", "part.bgcode"},
       "error: unrecognized command 'LOAD'\n"
       "\n"
       "  tip: a similar command exists: 'load'\n",
       kTopUsage},
      {{"-p", kNoConfig, "pr", kUuid},
       "error: unrecognized command 'pr'\n"
       "\n"
       "  tip: a similar command exists: 'print'\n",
       kTopUsage},
      {{"-p", kNoConfig, "prnit", kUuid},
       "error: unrecognized command 'prnit'\n"
       "\n"
       "  tip: a similar command exists: 'print'\n",
       kTopUsage},
      {{"-p", kNoConfig, "status"},
       "error: unrecognized command 'status'\n",
       kTopUsage},
      {{"-p", kNoConfig, ""}, "error: unrecognized command ''\n", kTopUsage},
      {{"-p", kNoConfig, "-"}, "error: unrecognized command '-'\n", kTopUsage},
      {{"help", "lod"},
       "error: unrecognized command 'lod'\n"
       "\n"
       "  tip: a similar command exists: 'load'\n",
       kHelpUsage},
      {{"help", "load", "print"},
       "error: unexpected argument 'print' found\n",
       kHelpUsage},
      // --printer-config missing.
      {{"info"},
       "error: the following required arguments were not provided:\n"
       "  --printer-config <PRINTER_CONFIG>\n",
       kInfoUsage},
      {{"print", kUuid},
       "error: the following required arguments were not provided:\n"
       "  --printer-config <PRINTER_CONFIG>\n",
       kPrintUsage},
      {{"load"},
       "error: the following required arguments were not provided:\n"
       "  --printer-config <PRINTER_CONFIG>\n"
       "  <FILEPATH>\n",
       kLoadUsage},
      // A missing positional.
      {{"-p", kNoConfig, "load", "--print-immediately"},
       "error: the following required arguments were not provided:\n"
       "  <FILEPATH>\n",
       kLoadUsage},
      {{"-p", kNoConfig, "print"},
       "error: the following required arguments were not provided:\n"
       "  <FILE_ID>\n",
       kPrintUsage},
      // No value for --printer-config.
      {{"-p"},
       "error: a value is required for '--printer-config <PRINTER_CONFIG>' "
       "but none was supplied\n"
       "\n"
       "  tip: a value that begins with '-' has to be attached with '='\n",
       kTopUsage},
      {{"--printer-config"},
       "error: a value is required for '--printer-config <PRINTER_CONFIG>' "
       "but none was supplied\n"
       "\n"
       "  tip: a value that begins with '-' has to be attached with '='\n",
       kTopUsage},
      {{"-p", "-x.toml", "info"},
       "error: a value is required for '--printer-config <PRINTER_CONFIG>' "
       "but none was supplied\n"
       "\n"
       "  tip: a value that begins with '-' has to be attached with '=': "
       "'--printer-config=-x.toml'\n",
       kTopUsage},
      {{"--printer-config", "--help"},
       "error: a value is required for '--printer-config <PRINTER_CONFIG>' "
       "but none was supplied\n"
       "\n"
       "  tip: a value that begins with '-' has to be attached with '=': "
       "'--printer-config=--help'\n",
       kTopUsage},
      // The option after the command name.
      {{"info", "-p", kNoConfig},
       "error: unexpected argument '-p' found\n"
       "\n"
       "  tip: '-p' is an option of 'vandrel' and goes before 'info'\n",
       kInfoUsage},
      {{"-p", kNoConfig, "info", "--printer-config", kNoConfig},
       "error: unexpected argument '--printer-config' found\n"
       "\n"
       "  tip: '--printer-config' is an option of 'vandrel' and goes before "
       "'info'\n",
       kInfoUsage},
      {{"load", "part.bgcode", "--printer-config=/nonexistent/printer.toml"},
       "error: unexpected argument '--printer-config' found\n"
       "\n"
       "  tip: '--printer-config' is an option of 'vandrel' and goes before "
       "'load'\n",
       kLoadUsage},
      {{"print", "-p/nonexistent/printer.toml", kUuid},
       "error: unexpected argument '-p' found\n"
       "\n"
       "  tip: '-p' is an option of 'vandrel' and goes before 'print'\n"
       "  tip: to pass '-p/nonexistent/printer.toml' as a value, use '-- "
       "-p/nonexistent/printer.toml'\n",
       kPrintUsage},
      // An argument twice, even with the same value.
      {{"-p", kNoConfig, "-p", kNoConfig, "info"},
       "error: the argument '--printer-config <PRINTER_CONFIG>' cannot be "
       "used multiple times\n",
       kTopUsage},
      {{"--printer-config=a.toml", "-pb.toml", "info"},
       "error: the argument '--printer-config <PRINTER_CONFIG>' cannot be "
       "used multiple times\n",
       kTopUsage},
      {{"-p", kNoConfig, "load", "--print-immediately", "part.bgcode",
        "--print-immediately"},
       "error: the argument '--print-immediately' cannot be used multiple "
       "times\n",
       kLoadUsage},
      // A value attached to the flag.
      {{"-p", kNoConfig, "load", "--print-immediately=x", "part.bgcode"},
       "error: unexpected value 'x' for '--print-immediately': the flag takes "
       "no value\n",
       kLoadUsage},
      {{"-p", kNoConfig, "load", "part.bgcode", "--print-immediately="},
       "error: unexpected value '' for '--print-immediately': the flag takes "
       "no value\n",
       kLoadUsage},
      {{"--help=all"},
       "error: unexpected value 'all' for '--help': the flag takes no value\n",
       kTopUsage},
      // Arguments that the command does not know.
      {{"-p", kNoConfig, "load", "a.bgcode", "b.bgcode"},
       "error: unexpected argument 'b.bgcode' found\n",
       kLoadUsage},
      {{"-p", kNoConfig, "print", kUuid, kUuid},
       "error: unexpected argument '67e55044-10b1-426f-9247-bb680e5fe0c8' "
       "found\n",
       kPrintUsage},
      {{"-p", kNoConfig, "info", "now"},
       "error: unexpected argument 'now' found\n",
       kInfoUsage},
      {{"-p", kNoConfig, "info", "--"},
       "error: unexpected argument '--' found\n",
       kInfoUsage},
      {{"-p", kNoConfig, "--", "info"},
       "error: unexpected argument '--' found\n",
       kTopUsage},
      {{"--verbose", "-p", kNoConfig, "info"},
       "error: unexpected argument '--verbose' found\n",
       kTopUsage},
      {{"-v"}, "error: unexpected argument '-v' found\n", kTopUsage},
      {{"--printer", kNoConfig, "info"},
       "error: unexpected argument '--printer' found\n"
       "\n"
       "  tip: a similar argument exists: '--printer-config'\n",
       kTopUsage},
      {{"-p", kNoConfig, "load", "--print", "part.bgcode"},
       "error: unexpected argument '--print' found\n"
       "\n"
       "  tip: a similar argument exists: '--print-immediately'\n"
       "  tip: to pass '--print' as a value, use '-- --print'\n",
       kLoadUsage},
      {{"-p", kNoConfig, "load", "part.bgcode", "-i"},
       "error: unexpected argument '-i' found\n",
       kLoadUsage},
      // Invalid UTF-8 anywhere.
      {{"-p", "\xFF.toml", "info"},
       "error: invalid UTF-8 was detected in one or more arguments\n",
       kTopUsage},
      {{"--printer-config=\xC3(", "info"},
       "error: invalid UTF-8 was detected in one or more arguments\n",
       kTopUsage},
      {{"-p", kNoConfig, "inf\xFF"},
       "error: invalid UTF-8 was detected in one or more arguments\n",
       kTopUsage},
      {{"-p", kNoConfig, "load", "part\xE2\x82.bgcode"},
       "error: invalid UTF-8 was detected in one or more arguments\n",
       kLoadUsage},
      {{"-p", kNoConfig, "print", "\xED\xA0\x80"},
       "error: invalid UTF-8 was detected in one or more arguments\n",
       kPrintUsage},
      // FILE_ID, shown as typed, with the first reason that applies.
      {{"-p", kNoConfig, "print",
        "URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8"},
       "error: invalid value 'URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8' "
       "for '<FILE_ID>': invalid character: expected an optional prefix of "
       "`urn:uuid:` followed by [0-9a-fA-F-], found `U` at 1\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print",
        "67e55044-10b1-426f-9247-bb680e5fe0c\xC3\xA9"},
       "error: invalid value '67e55044-10b1-426f-9247-bb680e5fe0c\xC3\xA9' for "
       "'<FILE_ID>': invalid character: expected an optional prefix of "
       "`urn:uuid:` followed by [0-9a-fA-F-], found `\xC3\xA9` at 36\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print", ""},
       "error: invalid value '' for '<FILE_ID>': invalid length: expected "
       "length 32 for simple format, found 0\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print", "67E5504410B1426F9247BB680E5FE0C"},
       "error: invalid value '67E5504410B1426F9247BB680E5FE0C' for "
       "'<FILE_ID>': invalid length: expected length 32 for simple format, "
       "found 31\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print", "{67e5504410b1426f9247bb680e5fe0c8}"},
       "error: invalid value '{67e5504410b1426f9247bb680e5fe0c8}' for "
       "'<FILE_ID>': invalid group count: expected 5, found 1\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print", "67e55044-10b1-426f-9247-bb680e5fe0c"},
       "error: invalid value '67e55044-10b1-426f-9247-bb680e5fe0c' for "
       "'<FILE_ID>': invalid group length in group 4: expected 12, found 11\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print", "--", "-7e55044-10b1-426f-9247-bb680e5fe0c8"},
       "error: invalid value '-7e55044-10b1-426f-9247-bb680e5fe0c8' for "
       "'<FILE_ID>': invalid group count: expected 5, found 6\n",
       kPrintUsage},
      // The name as the printer lists it: the tip gives the UUID alone.
      {{"-p", kNoConfig, "print",
        "67e55044-10b1-426f-9247-bb680e5fe0c8.bgcode"},
       "error: invalid value '67e55044-10b1-426f-9247-bb680e5fe0c8.bgcode' for "
       "'<FILE_ID>': invalid character: expected an optional prefix of "
       "`urn:uuid:` followed by [0-9a-fA-F-], found `.` at 37\n\n"
       "  tip: a stored file is named by its UUID alone: "
       "'67e55044-10b1-426f-9247-bb680e5fe0c8'\n",
       kPrintUsage},
      {{"-p", kNoConfig, "print",
        "/usb/67E5504410B1426F9247BB680E5FE0C8.BGCODE"},
       "error: invalid value '/usb/67E5504410B1426F9247BB680E5FE0C8.BGCODE' "
       "for '<FILE_ID>': invalid character: expected an optional prefix of "
       "`urn:uuid:` followed by [0-9a-fA-F-], found `/` at 1\n\n"
       "  tip: a stored file is named by its UUID alone: "
       "'67E5504410B1426F9247BB680E5FE0C8'\n",
       kPrintUsage},
  };
  for (const auto& c : cases) {
    const RunResult result = run_vandrel(c.args);
    // Status 2 is kept for usage errors; a command line that parses but then fails to read its
    // configuration ends with 1.
    EXPECT_EQ(2, result.status) << shown(c.args);
    EXPECT_EQ("", result.out) << shown(c.args);
    // Puts the full report together from its parts. For `-v` that is the error line, a blank line,
    // kTopUsage, another blank line and the closing hint. Because the whole stream is compared, an
    // additional FileError would fail the case, which shows that parsing ended before the
    // configuration was read.
    EXPECT_EQ(std::string(c.report) + "\n" + c.usage +
                  "\n\nFor more information, try '--help'.\n",
              result.err)
        << shown(c.args);
  }
}

TEST(CliAccepted, ReachesTheRunAndItsConfigurationFile) {
  // These are the counterparts of the usage errors above. The configuration path may be separate,
  // attached to -p with or without an equals sign, or attached to the long name with one. The flag
  // of load may stand on either side of the path, and after `--` the same word is the path itself,
  // so nothing is missing. FILE_ID is taken with or without hyphens, in braces or after urn:uuid:,
  // and with digits in either case; the all-zero UUID is valid too.
  static const std::vector<std::string> cases[] = {
      {"-p", kNoConfig, "info"},
      {"-p/nonexistent/printer.toml", "info"},
      {"-p=/nonexistent/printer.toml", "info"},
      {"--printer-config", kNoConfig, "info"},
      {"--printer-config=/nonexistent/printer.toml", "info"},
      {"-p", "", "info"},
      {"-p", kNoConfig, "load", "part.bgcode"},
      {"-p", kNoConfig, "load", "--print-immediately", "part.bgcode"},
      {"-p", kNoConfig, "load", "part.bgcode", "--print-immediately"},
      {"-p", kNoConfig, "load", "--", "--print-immediately"},
      {"-p", kNoConfig, "print", "67e5504410b1426f9247bb680e5fe0c8"},
      {"-p", kNoConfig, "print", "67E55044-10B1-426F-9247-BB680E5FE0C8"},
      {"-p", kNoConfig, "print", "{67e55044-10b1-426f-9247-bb680e5fe0c8}"},
      {"-p", kNoConfig, "print",
       "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"},
      {"-p", kNoConfig, "print", "00000000-0000-0000-0000-000000000000"},
  };
  for (const auto& args : cases) {
    const RunResult result = run_vandrel(args);
    // The failure is expected: status 1 together with the missing-file report is the evidence that
    // the parser accepted the arguments and handed over to the run. A status of 2 here would mean
    // that the parser had refused them.
    EXPECT_EQ(1, result.status) << shown(args);
    EXPECT_EQ("", result.out) << shown(args);
    EXPECT_EQ(kMissingFile, result.err) << shown(args);
  }
}

}  // namespace
}  // namespace vandrel::testing
