// parse_cli's values: what each accepted command line puts into Cli, and the
// program name that usage texts take from the path the program was started by.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

// Drives parse_cli as a process start would: parse puts a program path before the arguments and
// hands over the pointers, and parse_ok unwraps the result for command lines that must be
// accepted. The pointers in argv refer to the caller's strings, which outlive the call, and the
// results own their text. Most tests walk a table and inspect the resulting Cli; the last one asks
// for help and reads the program name out of the usage line.
std::variant<Cli, CliExit> parse(const std::vector<std::string>& args,
                                 const char* program = "vandrel") {
  std::vector<const char*> argv{program};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return parse_cli(argv);
}

// Returns a value, so the fatal ASSERT macros cannot be used here. A rejected command line is
// recorded as a failure and an empty Cli is returned, whose command is InfoCommand, the first
// alternative. The caller then carries on, and may report further mismatches that only follow from
// the first.
Cli parse_ok(const std::vector<std::string>& args) {
  auto parsed = parse(args);
  if (auto* exit = std::get_if<CliExit>(&parsed)) {
    ADD_FAILURE() << "status " << exit->status << "\n" << exit->err;
    return Cli{};
  }
  return std::get<Cli>(std::move(parsed));
}

TEST(ParseCliTest, PrinterConfigInEveryForm) {
  // One `=` right after `-p` is a separator and is dropped, while the `=` inside the separate
  // argument `a=b` belongs to the value.
  static const struct {
    std::vector<std::string> args;
    const char* printer_config;
  } cases[] = {
      {{"-p", "a.toml", "info"}, "a.toml"},
      {{"-pa.toml", "info"}, "a.toml"},
      {{"-p=a.toml", "info"}, "a.toml"},
      {{"--printer-config", "a.toml", "info"}, "a.toml"},
      {{"--printer-config=a.toml", "info"}, "a.toml"},
      // A value that begins with "-" can be attached; "-" alone stands on its
      // own.
      {{"--printer-config=-a.toml", "info"}, "-a.toml"},
      {{"-p-a.toml", "info"}, "-a.toml"},
      {{"-p", "-", "info"}, "-"},
      // Empty values pass; reading the file fails later.
      {{"-p", "", "info"}, ""},
      {{"--printer-config=", "info"}, ""},
      {{"-p=", "info"}, ""},
      {{"--printer-config", "a=b", "info"}, "a=b"},
      {{"-p", "d\xC3\xA9j\xC3\xA0 vu.toml", "info"},
       "d\xC3\xA9j\xC3\xA0 vu.toml"},
  };
  for (const auto& c : cases) {
    const Cli cli = parse_ok(c.args);
    EXPECT_EQ(c.printer_config, cli.printer_config) << c.args[0];
    EXPECT_TRUE(std::holds_alternative<InfoCommand>(cli.command)) << c.args[0];
  }
}

// After `--` everything is positional, so the row with `--print-immediately` on both sides of it
// sets the flag from the first and takes the second as the file path.
TEST(ParseCliTest, LoadTakesTheFlagOnEitherSide) {
  static const struct {
    std::vector<std::string> args;
    const char* filepath;
    bool print_immediately;
  } cases[] = {
      {{"-p", "c", "load", "part.bgcode"}, "part.bgcode", false},
      {{"-p", "c", "load", "--print-immediately", "part.bgcode"},
       "part.bgcode",
       true},
      {{"-p", "c", "load", "part.bgcode", "--print-immediately"},
       "part.bgcode",
       true},
      {{"-p", "c", "load", "--", "-part.bgcode"}, "-part.bgcode", false},
      {{"-p", "c", "load", "--print-immediately", "--", "--print-immediately"},
       "--print-immediately",
       true},
      {{"-p", "c", "load", "-"}, "-", false},
      {{"-p", "c", "load", ""}, "", false},
  };
  for (const auto& c : cases) {
    const Cli cli = parse_ok(c.args);
    const auto* load = std::get_if<LoadCommand>(&cli.command);
    // Index 3 is the first argument after `load`, so it tells the rows apart. The pointer is null
    // if another command was chosen, and the next lines dereference it.
    ASSERT_NE(nullptr, load) << c.args[3];
    EXPECT_EQ(c.filepath, load->filepath) << c.args[3];
    EXPECT_EQ(c.print_immediately, load->print_immediately) << c.args[3];
  }
}

// All four spell one value. Its third group starts with `e` and its fourth with `0`, so the
// command must accept UUIDs that are not version 4.
TEST(ParseCliTest, PrintTakesTheFourUuidForms) {
  static const char* const forms[] = {
      "0123abcd4567ef890123456789abcdef",
      "0123ABCD-4567-EF89-0123-456789ABCDEF",
      "{0123abcd-4567-ef89-0123-456789abcdef}",
      "urn:uuid:0123abcd-4567-EF89-0123-456789abcdef",
  };
  for (const char* form : forms) {
    const Cli cli = parse_ok({"-p", "c", "print", form});
    const auto* print = std::get_if<PrintCommand>(&cli.command);
    ASSERT_NE(nullptr, print) << form;
    EXPECT_EQ("0123abcd-4567-ef89-0123-456789abcdef", to_string(print->file_id))
        << form;
  }
}

TEST(ParseCliTest, ProgramNameIsTheFileNameOfTheStartPath) {
  static const struct {
    const char* argv0;
    const char* usage;
  } cases[] = {
      {"/usr/local/bin/vandrel", "Usage: vandrel --printer-config"},
      {"./build/vt", "Usage: vt --printer-config"},
      {"v\xFF", "Usage: v\xEF\xBF\xBD --printer-config"},
      {"/opt/", "Usage: vandrel --printer-config"},
  };
  for (const auto& c : cases) {
    // Help is answered without the required printer config, and its text goes to `out` with status
    // 0. `/opt/` has nothing after its last slash, so the name falls back to `vandrel`.
    auto parsed = parse({"--help"}, c.argv0);
    const auto& exit = std::get<CliExit>(parsed);
    EXPECT_EQ(0, exit.status);
    EXPECT_TRUE(exit.out.starts_with(c.usage)) << exit.out;
  }
}

}  // namespace
}  // namespace vandrel
