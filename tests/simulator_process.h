// The built vandrel-printer-sim run as a child process for the end-to-end
// tests: started on a kernel-picked loopback port, its address read from the
// line it prints, and stopped by a signal within a bounded time.
#ifndef VANDREL_TESTS_SIMULATOR_PROCESS_H_
#define VANDREL_TESTS_SIMULATOR_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"

namespace vandrel::testing {

// Path of the simulator binary under test.
const char* simulator_binary();

class SimulatorProcess {
 public:
  // Starts the simulator with `args` and "--lifetime 120" (unless `args` set
  // a lifetime), so that it ends by itself even if the test does not stop
  // it, and waits up to five
  // seconds for its address line; throws std::runtime_error when there is
  // none (the test then fails with the message). `env` is added to the
  // child's environment. `run_under`, when given, is a command (looked up in
  // PATH) that runs the simulator, such as one that sets a limit first.
  explicit SimulatorProcess(
      std::vector<std::string> args,
      std::vector<std::pair<std::string, std::string>> env = {},
      std::vector<std::string> run_under = {});
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;
  // Stops the simulator as stop() does, if it still runs.
  ~SimulatorProcess();

  // The first line of standard output, without its line feed.
  const std::string& address_line() const { return address_line_; }
  // "127.0.0.1:PORT", taken from the address line.
  const std::string& address() const { return address_; }
  std::uint16_t port() const { return port_; }
  // The process id, for looking at it in /proc while it runs.
  pid_t pid() const { return pid_; }

  // Sends `signal` and waits up to five seconds for the process to end, then
  // kills it; returns the exit status, or 128 + the signal that ended it.
  int stop(int signal);
  // Waits up to `timeout` for the process to end by itself; returns its
  // status as stop() does, or -1 when it still runs.
  int wait(std::chrono::milliseconds timeout);
  // What the simulator wrote to standard error, complete once it has ended.
  std::string standard_error();

 private:
  pid_t pid_ = -1;
  Fd out_fd_;
  Fd err_fd_;
  int status_ = -1;
  std::string err_;
  std::string address_line_;
  std::string address_;
  std::uint16_t port_ = 0;
};

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_SIMULATOR_PROCESS_H_
