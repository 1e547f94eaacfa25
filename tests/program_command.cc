// The commands of the tests' programs. The build names its emulator
// (VANDREL_TEST_EMULATOR, from CMAKE_CROSSCOMPILING_EMULATOR: empty when the
// programs run natively); the environment names the wrapper.
#include "program_command.h"

#include <cstdlib>
#include <regex>
#include <utility>

namespace vandrel::testing {
namespace {

// `text` split at blanks.
std::vector<std::string> words(const char* text) {
  std::vector<std::string> split;
  std::string word;
  for (const char* c = text;; ++c) {
    if (*c == '\0' || *c == ' ' || *c == '\t') {
      if (!word.empty()) split.push_back(std::move(word));
      word.clear();
      if (*c == '\0') break;
    } else {
      word.push_back(*c);
    }
  }
  return split;
}

// `prefix` in front of the program `path` with the arguments of `argv`.
Command prefixed(std::vector<std::string> prefix, const std::string& path,
                 const std::vector<std::string>& argv) {
  Command command{prefix.front(), std::move(prefix), true};
  command.argv.push_back(path);
  command.argv.insert(command.argv.end(), argv.begin() + 1, argv.end());
  return command;
}

}  // namespace

Command built_program(const std::string& path, std::vector<std::string> argv) {
  const std::vector<std::string> emulator = words(VANDREL_TEST_EMULATOR);
  if (emulator.empty()) return Command{path, std::move(argv)};
  return prefixed(emulator, path, argv);
}

Command vandrel_command(const std::vector<std::string>& args,
                        const std::string& argv0) {
  std::vector<std::string> argv = {argv0};
  argv.insert(argv.end(), args.begin(), args.end());
  Command command = built_program(VANDREL_BINARY, std::move(argv));
  const char* wrapper = std::getenv("VANDREL_TEST_WRAPPER");
  if (wrapper == nullptr || words(wrapper).empty()) return command;
  return prefixed(words(wrapper), command.file, command.argv);
}

Command vandrel_at(const std::string& path,
                   const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"vandrel"};
  argv.insert(argv.end(), args.begin(), args.end());
  return built_program(path, std::move(argv));
}

const char* vandrel_for_shell() { return VANDREL_FOR_SHELL; }

bool emulated() { return !words(VANDREL_TEST_EMULATOR).empty(); }

std::string without_emulator_reports(std::string err) {
  if (!emulated()) return err;
  // Written where the program stopped writing, which may be mid-line.
  static const std::regex report(
      "qemu: uncaught target signal [0-9]+ \\([^)]*\\) - core dumped\n");
  return std::regex_replace(err, report, "");
}

Command system_program(std::vector<std::string> argv) {
  std::string file = argv.at(0);
  return Command{std::move(file), std::move(argv)};
}

Command launched_by(const std::vector<std::string>& launcher,
                    const Command& command) {
  Command launched = prefixed(launcher, command.file, command.argv);
  launched.wrapped = command.wrapped;
  return launched;
}

}  // namespace vandrel::testing
