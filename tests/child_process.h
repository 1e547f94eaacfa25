// A child process for a test: started with the descriptors it is to have,
// what it writes read until it closes its outputs, and waited for, every wait
// bounded in time.
#ifndef VANDREL_TESTS_CHILD_PROCESS_H_
#define VANDREL_TESTS_CHILD_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "program_command.h"

namespace vandrel::testing {

using Deadline = std::chrono::steady_clock::time_point;

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  void reset();

 private:
  int fd_ = -1;
};

// A pipe whose ends are closed on exec; throws std::runtime_error when none
// can be made.
struct Pipe {
  Fd read_end;
  Fd write_end;
};
Pipe make_pipe();

// A pseudo-terminal of `columns` columns and 24 rows with no output
// processing, so that a line feed arrives as it was written: `master` is the
// test's side, `child` the child's terminal. Throws std::runtime_error when
// none can be opened.
struct PseudoTerminal {
  Fd master;
  Fd child;
};
PseudoTerminal open_terminal(unsigned short columns);

// Descriptors 0 to 3 of a child, as descriptors of the test process: -1 for
// `out` leaves descriptor 1 closed, and `out_path`, when set, is opened for
// writing as descriptor 1 instead; -1 for `report` gives it no descriptor 3.
struct ChildDescriptors {
  int in = -1;
  int out = -1;
  int err = -1;
  int report = -1;
  const char* out_path = nullptr;
};

// Starts `command` with `descriptors` and the environment `env`, with the
// default SIGPIPE, SIGINT and SIGTERM and no blocked signals, as from an
// interactive shell, in a process group of its own; returns its process id,
// or throws std::runtime_error when it cannot be started.
pid_t spawn_child(const Command& command, const ChildDescriptors& descriptors,
                  const std::vector<std::string>& env);

// An output of the child that the test reads, and where what it reads goes;
// `fd` is closed once the child has closed its end.
struct Output {
  Fd fd;
  std::string* sink;
};

// Reads `outputs` until the child has closed each of them; returns false
// when `deadline` came first. After each wait for output, `watch` is called
// and returns how long the next wait may be at most.
bool read_outputs(std::vector<Output>& outputs, Deadline deadline,
                  const std::function<std::chrono::milliseconds()>& watch);

// Reads what `outputs` hold now, without waiting.
void read_what_is_there(std::vector<Output>& outputs);

// The exit status in `wait_status`, as waitpid gives it, or 128 + the number
// of the signal that ended the child.
int exit_status(int wait_status);

// Whether the child `pid` has stopped, without reaping it.
bool has_stopped(pid_t pid, int& stop_signal);

// Waits until `deadline` for the child `pid` to end, then kills its process
// group and waits for that; returns its exit status, or 128 + the number of
// the signal that ended it.
int wait_for_child(pid_t pid, Deadline deadline);

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_CHILD_PROCESS_H_
