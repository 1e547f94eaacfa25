// SimulatorProcess: a child process with pipes for standard output and
// standard error; waiting for it polls waitpid, so that every wait is bounded.
#include "simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "child_process.h"
#include "program_command.h"

extern char** environ;

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Reads what is there on the non-blocking `fd` into `sink`.
void drain(int fd, std::string& sink) {
  char buffer[4096];
  ssize_t got = 0;
  // Stops both when nothing is there for now and at the end of the stream; the constructor tells
  // the two apart by POLLHUP. A blocking descriptor would hold the test here until the child
  // writes or closes.
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    sink.append(buffer, static_cast<std::size_t>(got));
}

}  // namespace

const char* simulator_binary() { return SIMULATOR_BINARY; }

SimulatorProcess::SimulatorProcess(
    std::vector<std::string> args,
    std::vector<std::pair<std::string, std::string>> env,
    std::vector<std::string> run_under) {
  if (std::find(args.begin(), args.end(), "--lifetime") == args.end())
    args.insert(args.end(), {"--lifetime", "120"});
  args.insert(args.begin(), "vandrel-printer-sim");
  Command command = built_program(simulator_binary(), std::move(args));
  // pid_ is then the process of the launcher, and stop() signals that one; it is the simulator
  // itself only if the launcher execs it.
  if (!run_under.empty()) command = launched_by(run_under, command);
  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env_strings.emplace_back(*entry);
  for (const auto& [name, value] : env)
    env_strings.push_back(name + "=" + value);

  const Fd no_input(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Pipe out_pipe = make_pipe();
  Pipe err_pipe = make_pipe();
  ChildDescriptors descriptors;
  descriptors.in = no_input.get();
  descriptors.out = out_pipe.write_end.get();
  descriptors.err = err_pipe.write_end.get();
  pid_ = spawn_child(command, descriptors, env_strings);
  // The child's ends only: a simulator that dies then shows as their end.
  out_pipe.write_end.reset();
  err_pipe.write_end.reset();
  out_fd_ = std::move(out_pipe.read_end);
  err_fd_ = std::move(err_pipe.read_end);
  fcntl(out_fd_.get(), F_SETFL, O_NONBLOCK);
  fcntl(err_fd_.get(), F_SETFL, O_NONBLOCK);

  std::string out;
  // A ceiling that only a simulator that hangs crosses, sanitizers and busy
  // cores included.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (out.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd readable = {out_fd_.get(), POLLIN, 0};
    // The short wait lets the loop look at the deadline again while the child stays silent.
    if (poll(&readable, 1, 50) > 0) {
      const std::size_t before = out.size();
      drain(out_fd_.get(), out);
      // POLLHUP can come while bytes are still in the pipe, so only a round that read nothing
      // means the end.
      if (out.size() == before && (readable.revents & POLLHUP) != 0) break;
    }
  }
  if (out.find('\n') == std::string::npos) {
    // The destructor does not run when a constructor throws, so the child is ended and reaped
    // here. This comes before the message is built, so that it holds all of the child's standard
    // error.
    stop(SIGKILL);
    const std::string message =
        "the simulator printed no address: " + out + standard_error();
    throw std::runtime_error(message);
  }
  address_line_ = out.substr(0, out.find('\n'));
  const std::string prefix = "listening on ";
  if (address_line_.starts_with(prefix)) {
    address_ = address_line_.substr(prefix.size());
    // The last colon starts the port, so the colons of an IPv6 address do no harm: "[::1]:8631"
    // gives 8631.
    port_ = static_cast<std::uint16_t>(
        std::stoul(address_.substr(address_.rfind(':') + 1)));
  }
}

SimulatorProcess::~SimulatorProcess() {
  if (pid_ > 0 && status_ < 0) stop(SIGTERM);
}

int SimulatorProcess::stop(int signal) {
  // Once the child is reaped its pid may belong to another process, so no signal is sent then.
  if (status_ >= 0 || pid_ <= 0) return status_;
  kill(pid_, signal);
  if (wait(milliseconds(5000)) < 0) {
    kill(pid_, SIGKILL);
    wait(milliseconds(5000));
  }
  return status_;
}

int SimulatorProcess::wait(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (status_ < 0) {
    // Emptied in every round, since a child that fills the pipe would block on writing and not
    // end.
    drain(err_fd_.get(), err_);
    int wait_status = 0;
    const pid_t ended = waitpid(pid_, &wait_status, WNOHANG);
    if (ended == pid_) {
      status_ = exit_status(wait_status);
      break;
    }
    // No child left to wait for, say: status_ stays negative, as after a time-out.
    if (ended < 0 && errno != EINTR) break;
    // Checked after waitpid, so that even a timeout of 0 notices a child that has already ended.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Picks up what the child wrote between the last drain and its end.
  drain(err_fd_.get(), err_);
  return status_;
}

std::string SimulatorProcess::standard_error() {
  drain(err_fd_.get(), err_);
  return err_;
}

}  // namespace vandrel::testing
