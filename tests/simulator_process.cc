// SimulatorProcess: posix_spawn with pipes for standard output and standard
// error; waiting for the child polls waitpid, so that every wait is bounded.
#include "simulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "program_command.h"

extern char** environ;

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// Reads what is there on the non-blocking `fd` into `sink`.
void drain(int fd, std::string& sink) {
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    sink.append(buffer, static_cast<std::size_t>(got));
}

}  // namespace

const char* simulator_binary() { return SIMULATOR_BINARY; }

SimulatorProcess::SimulatorProcess(
    std::vector<std::string> args,
    std::vector<std::pair<std::string, std::string>> env,
    std::vector<std::string> run_under) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  if (std::find(args.begin(), args.end(), "--lifetime") == args.end())
    args.insert(args.end(), {"--lifetime", "120"});
  args.insert(args.begin(), "vandrel-printer-sim");
  Command command = built_program(simulator_binary(), std::move(args));
  if (!run_under.empty()) command = launched_by(run_under, command);
  std::vector<char*> argv;
  for (auto& arg : command.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env_strings.emplace_back(*entry);
  for (const auto& [name, value] : env)
    env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const int spawned = posix_spawnp(&pid_, command.file.c_str(), &actions,
                                   nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error(std::string("spawn: ") + std::strerror(spawned));
  }

  std::string out;
  // A ceiling that only a simulator that hangs crosses, sanitizers and busy
  // cores included.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (out.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd readable = {out_fd_, POLLIN, 0};
    if (poll(&readable, 1, 50) > 0) {
      const std::size_t before = out.size();
      drain(out_fd_, out);
      if (out.size() == before && (readable.revents & POLLHUP) != 0) break;
    }
  }
  if (out.find('\n') == std::string::npos) {
    stop(SIGKILL);
    const std::string message =
        "the simulator printed no address: " + out + standard_error();
    close(out_fd_);
    close(err_fd_);
    throw std::runtime_error(message);
  }
  address_line_ = out.substr(0, out.find('\n'));
  const std::string prefix = "listening on ";
  if (address_line_.starts_with(prefix)) {
    address_ = address_line_.substr(prefix.size());
    port_ = static_cast<std::uint16_t>(
        std::stoul(address_.substr(address_.rfind(':') + 1)));
  }
}

SimulatorProcess::~SimulatorProcess() {
  if (pid_ > 0 && status_ < 0) stop(SIGTERM);
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

int SimulatorProcess::stop(int signal) {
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
    drain(err_fd_, err_);
    int wait_status = 0;
    const pid_t ended = waitpid(pid_, &wait_status, WNOHANG);
    if (ended == pid_) {
      status_ = exit_status(wait_status);
      break;
    }
    if (ended < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(milliseconds(10));
  }
  drain(err_fd_, err_);
  return status_;
}

std::string SimulatorProcess::standard_error() {
  drain(err_fd_, err_);
  return err_;
}

}  // namespace vandrel::testing
