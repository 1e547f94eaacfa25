// How a test starts a program: the one place that puts the emulator that runs
// the build's programs in front of each of them (none when they run here
// natively), and VANDREL_TEST_WRAPPER in front of vandrel.
#ifndef VANDREL_TESTS_PROGRAM_COMMAND_H_
#define VANDREL_TESTS_PROGRAM_COMMAND_H_

#include <string>
#include <vector>

namespace vandrel::testing {

// A program to start: `file` is executed (looked up in PATH when it has no
// slash) with the argument vector `argv`, argv[0] included.
struct Command {
  std::string file;
  std::vector<std::string> argv;
  // It runs under VANDREL_TEST_WRAPPER or the build's emulator, which changes
  // how long it takes and how much memory it uses.
  bool wrapped = false;
};

// The program of the build at `path` with `argv` (argv[0] onwards), through
// the build's emulator when it has one; argv[0] is then the path.
Command built_program(const std::string& path, std::vector<std::string> argv);

// The vandrel of the build with `args` (argv[1] onwards) and `argv0` as its
// argv[0]. When VANDREL_TEST_WRAPPER holds a command (words split at blanks,
// such as "valgrind -q"), that command runs it, with the binary's path as its
// argv[0].
Command vandrel_command(const std::vector<std::string>& args,
                        const std::string& argv0 = "vandrel");

// A copy of the build's vandrel, or a link to it, at `path`, with `args` and
// "vandrel" as its argv[0]: through the build's emulator, but never under
// VANDREL_TEST_WRAPPER, since it may be set-user-ID or run by another user.
Command vandrel_at(const std::string& path,
                   const std::vector<std::string>& args);

// The build's vandrel as a shell script starts it ("$0" of bash -c, say):
// its path, or under the build's emulator the path of a script that runs it
// through the emulator.
const char* vandrel_for_shell();

// Whether the build's programs run under an emulator, which the kernel starts
// in their place: it takes no set-user-ID bit of theirs, and the emulator's
// own threads and memory count as the program's.
bool emulated();

// `err` without what the build's emulator wrote there itself: qemu's user
// mode reports each program that a signal ended with a core dump
// ("qemu: uncaught target signal 3 (Quit) - core dumped"), which the program
// never wrote; the test process cannot turn that off.
std::string without_emulator_reports(std::string err);

// A program of the system (argv[0] looked up in PATH, and what it sees as
// its argv[0]), such as bash or openssl, run as it is.
Command system_program(std::vector<std::string> argv);

// `command` run by `launcher` (words; the first one looked up in PATH), such
// as setpriv to run it as another user; the program's argv[0] is its file.
Command launched_by(const std::vector<std::string>& launcher,
                    const Command& command);

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_PROGRAM_COMMAND_H_
