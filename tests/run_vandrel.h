// Runs the built vandrel binary as a user would and captures what it wrote and
// how it ended, for the end-to-end tests.
#ifndef VANDREL_TESTS_RUN_VANDREL_H_
#define VANDREL_TESTS_RUN_VANDREL_H_

#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vandrel::testing {

// Where the child's standard output goes.
enum class StdoutTarget {
  kCaptured,    // a pipe read into RunResult::out
  kClosed,      // no descriptor 1 at all, as after `>&-`
  kFull,        // /dev/full: every write fails with ENOSPC
  kReaderGone,  // a pipe whose read end is already closed: EPIPE, SIGPIPE
  kTerminal,    // a pseudo-terminal read into RunResult::out as it arrived
  // Standard error's pseudo-terminal (RunOptions::stderr_terminal), both read
  // into RunResult::err, as at a shell without redirections.
  kStderrTerminal,
};

// A signal sent to the child's process group once standard error holds
// `text`, as a person at the terminal would press Ctrl-C on seeing it. After
// SIGTSTP (Ctrl-Z) the group gets SIGCONT once the child has stopped, as from
// `fg`.
struct SignalWhen {
  std::string text;
  int signal_number = SIGINT;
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
  // two busy cores. A run under VANDREL_TEST_WRAPPER gets
  // kWrappedTimeoutFactor times as long.
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
  // Words put before the program (and before the wrapper), such as setpriv
  // to run it as another user; argv[0] of the result is looked up in PATH.
  std::vector<std::string> launcher;
  // argv[0] as the child sees it.
  std::string argv0 = "vandrel";
  // The program run; nullptr: vandrel_binary().
  const char* binary = nullptr;
  // Standard error is a pseudo-terminal of `terminal_columns` columns instead
  // of a pipe; what the child writes there arrives in RunResult::err as the
  // terminal received it.
  bool stderr_terminal = false;
  unsigned short terminal_columns = 80;
  std::optional<SignalWhen> signal_when;
  StdoutTarget stdout_target = StdoutTarget::kCaptured;
};

struct RunResult {
  int status = -1;         // exit status, or 128 + signal number
  std::string out;         // standard output
  std::string err;         // standard error
  bool timed_out = false;  // killed after RunOptions::timeout
  std::chrono::milliseconds elapsed{0};
  long peak_rss_kib = 0;  // the program's peak resident set size, in KiB
  bool wrapped = false;   // the child ran under VANDREL_TEST_WRAPPER
  // After SIGTSTP: the signal that stopped the child, and the size of `err`
  // by then.
  int stop_signal = 0;
  std::size_t err_when_stopped = 0;
};

// How many times RunOptions::timeout a run under VANDREL_TEST_WRAPPER may
// take: valgrind's memcheck runs the program some 20 to 50 times slower, and
// most of a run is waiting, which it does not slow down.
inline constexpr int kWrappedTimeoutFactor = 10;

// Path of the vandrel binary under test.
const char* vandrel_binary();

// Runs vandrel (or RunOptions::binary) with `args` (argv[1] onwards) and waits
// for it to end. When the environment variable VANDREL_TEST_WRAPPER holds a
// command (words split at blanks, such as "valgrind -q"), that command runs
// vandrel, with the binary's path as its argv[0]; RunOptions::argv0 then does
// not apply, nor with a RunOptions::launcher.
RunResult run_vandrel(const std::vector<std::string>& args,
                      const RunOptions& options = {});

// Runs `argv` (argv[0] is looked up in PATH, and is also the child's argv[0])
// the same way, without any wrapper: for shell scripts around vandrel and for
// helper programs.
RunResult run_program(const std::vector<std::string>& argv,
                      const RunOptions& options = {});

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_RUN_VANDREL_H_
