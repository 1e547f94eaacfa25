// The simulator's command line: the values it takes and the usage errors.
#include "sim_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrel::sim {
namespace {

// Feeds argument lists to parse_sim_command_line and checks which alternative of the variant comes
// back and what it holds. parse puts a program path in front, so a test lists just what a user
// would type, and the expected texts carry the path's last part, vandrel-printer-sim. Each test
// asserts the alternative before std::get, which throws on the wrong one. The list is taken by
// value, so the insertion leaves the caller's copy alone.
std::variant<SimCommandLine, SimExit> parse(std::vector<const char*> args) {
  args.insert(args.begin(), "/usr/bin/vandrel-printer-sim");
  return parse_sim_command_line(args);
}

TEST(SimCommandLine, TakesEachOptionInBothForms) {
  const auto parsed =
      parse({"--api-key", "k", "--host=::1", "--port", "8080", "--storage-dir",
             "/tmp/usb", "--print-seconds=5", "--lifetime", "30", "-v"});
  ASSERT_TRUE(std::holds_alternative<SimCommandLine>(parsed));
  const auto& line = std::get<SimCommandLine>(parsed);
  EXPECT_EQ(line.simulator.printer.api_key, "k");
  EXPECT_EQ(line.simulator.host, "::1");
  EXPECT_EQ(line.simulator.port, 8080);
  // An empty optional never equals a plain value, so this also fails if the folder was not set.
  EXPECT_EQ(line.storage_dir, "/tmp/usb");
  EXPECT_EQ(line.simulator.printer.print_duration, std::chrono::seconds(5));
  EXPECT_EQ(line.lifetime, std::chrono::seconds(30));
  EXPECT_TRUE(line.verbose);
}

TEST(SimCommandLine, HasDefaultsForAllButTheKey) {
  // The empty attached value counts as a given key, so the parse succeeds and the other fields
  // show their defaults.
  const auto parsed = parse({"--api-key="});
  ASSERT_TRUE(std::holds_alternative<SimCommandLine>(parsed));
  const auto& line = std::get<SimCommandLine>(parsed);
  EXPECT_EQ(line.simulator.printer.api_key, "");
  EXPECT_EQ(line.simulator.host, "127.0.0.1");
  EXPECT_EQ(line.simulator.port, 0);
  EXPECT_EQ(line.storage_dir, std::nullopt);
  EXPECT_EQ(line.simulator.printer.print_duration, std::chrono::seconds(600));
  EXPECT_EQ(line.lifetime, std::nullopt);
  EXPECT_FALSE(line.verbose);
}

TEST(SimCommandLine, PrintsHelpOnStandardOutput) {
  for (const char* help : {"-h", "--help"}) {
    // "x" is no port and the key is missing, yet the help must win: the held port error is dropped
    // when the help argument is reached.
    const auto parsed = parse({"--port", "x", help});
    ASSERT_TRUE(std::holds_alternative<SimExit>(parsed));
    const auto& exit = std::get<SimExit>(parsed);
    EXPECT_EQ(exit.status, 0);
    // Finding the real name here shows that the placeholder was replaced.
    EXPECT_NE(exit.out.find("\nUsage: vandrel-printer-sim --api-key "
                            "<API_KEY> [OPTIONS]\n"),
              std::string::npos)
        << exit.out;
    // The signals that main() waits for.
    EXPECT_NE(exit.out.find("[default: run until SIGINT, SIGTERM or SIGHUP]\n"),
              std::string::npos)
        << exit.out;
    EXPECT_EQ(exit.err, "");
  }
}

TEST(SimCommandLine, ReportsUsageErrors) {
  // Some values sit just outside the limits: 65536 is one above the highest port, and 0 is one
  // below the shortest print. The lone "--api-key" raises two errors, the missing value and then
  // the missing key, and expects the first.
  const struct {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{},
       "the following required arguments were not provided:\n  --api-key "
       "<API_KEY>"},
      {{"--api-key"}, "a value is required for '--api-key'"},
      {{"--api-key", "k", "--api-key=k"},
       "the argument '--api-key' cannot be used multiple times"},
      {{"--api-key", "k", "extra"}, "unexpected argument 'extra'"},
      {{"--api-key", "k", "--colour"}, "unexpected argument '--colour'"},
      {{"--api-key", "k", "--port", "65536"},
       "invalid value '65536' for '--port': a port number from 0 to 65535 is "
       "required"},
      {{"--api-key", "k", "--port=-1"},
       "invalid value '-1' for '--port': a port number from 0 to 65535 is "
       "required"},
      {{"--api-key", "k", "--print-seconds", "0"},
       "invalid value '0' for '--print-seconds': a whole number of seconds "
       "from 1 is required"},
      {{"--api-key", "k", "--lifetime", "1.5"},
       "invalid value '1.5' for '--lifetime': a whole number of seconds from "
       "1 is required"},
      {{"--api-key", "k", "--host="},
       "invalid value '' for '--host': an address is required"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<SimExit>(parsed)) << c.message;
    const auto& exit = std::get<SimExit>(parsed);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    // Compares the whole text, so a second error appended to the first would fail the case.
    EXPECT_EQ(exit.err, std::string("error: ") + c.message +
                            "\n\nUsage: vandrel-printer-sim --api-key "
                            "<API_KEY> [OPTIONS]\n\nFor more information, "
                            "try '--help'.\n");
  }
}

}  // namespace
}  // namespace vandrel::sim
