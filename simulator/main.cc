// The vandrel-printer-sim program: parses its command line, opens the
// storage, starts the simulator, writes the address it listens on, and runs
// until SIGINT, SIGTERM or SIGHUP (or the end of its lifetime), then
// exits with 0.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "sim_command_line.h"
#include "simulator.h"
#include "usb_storage.h"

namespace {

using vandrel::sim::SimCommandLine;
using vandrel::sim::SimExit;
using vandrel::sim::Simulator;
using vandrel::sim::UsbStorage;

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A log line with its control characters made visible, so that a request
// cannot write to the terminal.
void log_line(const std::string& line) {
  std::string shown = "vandrel-printer-sim: ";
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  write_all(STDERR_FILENO, shown + "\n");
}

// The signals that stop the simulator in order, so that a temporary storage
// folder is removed: an interrupt, a termination, and the end of the
// terminal it ran in.
sigset_t stop_signal_set() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// Waits for one of the stop signals, which the caller has blocked, or until
// `lifetime` (when it has one) has passed.
void wait_for_stop(const SimCommandLine& command_line) {
  const sigset_t stop_signals = stop_signal_set();
  const auto deadline = std::chrono::steady_clock::now() +
                        command_line.lifetime.value_or(std::chrono::seconds(0));
  for (;;) {
    if (!command_line.lifetime) {
      if (sigwaitinfo(&stop_signals, nullptr) > 0) return;
      continue;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::nanoseconds(0)) return;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec wait = {
        static_cast<std::time_t>(seconds.count()),
        static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    if (sigtimedwait(&stop_signals, nullptr, &wait) > 0) return;
  }
}

int run(std::span<const char* const> args) {
  auto parsed = vandrel::sim::parse_sim_command_line(args);
  if (auto* exit = std::get_if<SimExit>(&parsed)) {
    write_all(STDOUT_FILENO, exit->out);
    write_all(STDERR_FILENO, exit->err);
    return exit->status;
  }
  SimCommandLine command_line = std::move(std::get<SimCommandLine>(parsed));
  if (command_line.verbose) command_line.simulator.log = log_line;

  // The signals are blocked before any thread starts, so that every thread
  // inherits the mask and only the wait below receives them.
  const sigset_t stop_signals = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto storage = command_line.storage_dir
                     ? UsbStorage::open(*command_line.storage_dir)
                     : UsbStorage::temporary();
  if (!storage) {
    write_all(STDERR_FILENO, "vandrel-printer-sim: " + storage.error() + "\n");
    return 1;
  }
  auto simulator = Simulator::listen(command_line.simulator, *storage);
  if (!simulator) {
    write_all(STDERR_FILENO,
              "vandrel-printer-sim: cannot listen on " +
                  vandrel::sim::authority(command_line.simulator.host,
                                          command_line.simulator.port) +
                  ": " + simulator.error() + "\n");
    return 1;
  }
  write_all(STDOUT_FILENO, "listening on " + (*simulator)->address() + "\n");
  wait_for_stop(command_line);
  simulator->reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run({argv, static_cast<std::size_t>(argc)});
}
