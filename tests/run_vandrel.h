// Runs the built vandrel (or another program) as a user would and captures
// what it wrote and how it ended, for the end-to-end tests: with pipes, with
// standard error on a pseudo-terminal, and sent a signal on what it shows.
#ifndef VANDREL_TESTS_RUN_VANDREL_H_
#define VANDREL_TESTS_RUN_VANDREL_H_

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_command.h"

namespace vandrel::testing {

// Where the child's standard output goes.
enum class StdoutTarget {
  kCaptured,    // a pipe read into RunResult::out
  kClosed,      // no descriptor 1 at all, as after `>&-`
  kFull,        // /dev/full: every write fails with ENOSPC
  kReaderGone,  // a pipe whose read end is already closed: EPIPE, SIGPIPE
  // A pseudo-terminal read into RunResult::out as it arrived; in a run on a
  // terminal, that terminal, read into RunResult::err with standard error, as
  // at a shell without redirections.
  kTerminal,
};

// A pseudo-terminal of `columns` columns and 24 rows.
struct Terminal {
  unsigned short columns = 80;
};

struct RunOptions {
  // Variables set for the child on top of the test's environment. The proxy
  // variables (and REQUEST_METHOD) are always removed first, so that no test
  // can reach beyond loopback by accident.
  std::vector<std::pair<std::string, std::string>> env;
  // Variables removed from the child's environment.
  std::vector<std::string> unset_env;
  // Bytes fed to standard input; without them standard input is /dev/null.
  std::optional<std::string> stdin_bytes;
  // The child is killed after this long; RunResult::timed_out then says so.
  // The default is a ceiling that only a hang crosses: a run that does not
  // wait on purpose takes well under a second, even under the sanitizers on
  // two busy cores. A wrapped run (Command::wrapped) gets
  // kWrappedTimeoutFactor times as long.
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
  StdoutTarget stdout_target = StdoutTarget::kCaptured;
  // Standard error on a pseudo-terminal instead of a pipe; what the child
  // writes there arrives in RunResult::err as the terminal received it.
  std::optional<Terminal> terminal;
};

// A signal sent to the child's process group once standard error holds
// `text`, as a person at the terminal would press Ctrl-C on seeing it. After
// SIGTSTP (Ctrl-Z) the group gets SIGCONT once the child has stopped, as from
// `fg`.
struct SignalWhen {
  std::string text;
  int signal_number = SIGINT;
};

struct RunResult {
  int status = -1;         // exit status, or 128 + signal number
  std::string out;         // standard output
  std::string err;         // standard error
  bool timed_out = false;  // killed after RunOptions::timeout
  std::chrono::milliseconds elapsed{0};
  long peak_rss_kib = 0;  // the program's peak resident set size, in KiB
  // Command::wrapped: the time and memory are not the program's own.
  bool wrapped = false;
  // After SIGTSTP: the signal that stopped the child, and the size of `err`
  // by then.
  int stop_signal = 0;
  std::size_t err_when_stopped = 0;
};

// How many times RunOptions::timeout a wrapped run may take: valgrind's
// memcheck runs the program some 20 to 50 times slower, and most of a run is
// waiting, which it does not slow down.
inline constexpr int kWrappedTimeoutFactor = 10;

// Path of the vandrel binary under test.
const char* vandrel_binary();

// Runs vandrel_command(args) and waits for it to end.
RunResult run_vandrel(const std::vector<std::string>& args,
                      const RunOptions& options = {});
// The same, and sends `signal` to the child's process group once standard
// error holds its text.
RunResult run_vandrel(const std::vector<std::string>& args,
                      const RunOptions& options, const SignalWhen& signal);

// Runs `command` the same way: another program of the build, or vandrel as
// another name or user (vandrel_command, launched_by).
RunResult run_command(const Command& command, const RunOptions& options = {});

// Runs the system's program `argv` (system_program) the same way: shell
// scripts around vandrel and helper programs.
RunResult run_program(const std::vector<std::string>& argv,
                      const RunOptions& options = {});

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_RUN_VANDREL_H_
