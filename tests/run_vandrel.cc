// run_vandrel: posix_spawn with three pipes (or another standard output),
// polled until the child has closed both of its output pipes or the time-out
// has passed.
#include "run_vandrel.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vandrel::testing {
namespace {

// The variables that choose a proxy, and the mark of a CGI program, which
// changes how they are read.
constexpr const char* kProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",   "all_proxy",
    "ALL_PROXY",  "no_proxy",   "NO_PROXY",    "REQUEST_METHOD"};

std::vector<std::string> child_environment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    bool drop = false;
    for (const char* proxy : kProxyVariables) drop = drop || name == proxy;
    for (const auto& [set_name, value] : options.env)
      drop = drop || name == set_name;
    for (const std::string& unset_name : options.unset_env)
      drop = drop || name == unset_name;
    if (!drop) env.push_back(std::move(variable));
  }
  for (const auto& [name, value] : options.env)
    env.push_back(name + "=" + value);
  return env;
}

// The words of VANDREL_TEST_WRAPPER, split at blanks; empty when it is unset.
std::vector<std::string> wrapper_words() {
  std::vector<std::string> words;
  const char* wrapper = std::getenv("VANDREL_TEST_WRAPPER");
  if (wrapper == nullptr) return words;
  std::string word;
  for (const char* c = wrapper;; ++c) {
    if (*c == '\0' || *c == ' ' || *c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (*c == '\0') break;
    } else {
      word.push_back(*c);
    }
  }
  return words;
}

// Opens a pseudo-terminal of `columns` columns: fds[0] its master side, fds[1]
// the child's terminal, with no output processing, so that a line feed
// arrives as it was written.
void open_terminal(int fds[2], unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  if (openpty(&fds[0], &fds[1], nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  termios modes{};
  tcgetattr(fds[1], &modes);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(fds[1], TCSANOW, &modes);
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

// Spawns `program` (looked up in PATH when it has no slash) with `argv` and
// collects what it writes until it ends or `timeout` passes.
RunResult spawn_and_wait(const std::string& program,
                         const std::vector<std::string>& argv_strings,
                         const RunOptions& options,
                         std::chrono::milliseconds timeout) {
  int in_pipe[2], err_pipe[2], rss_pipe[2];
  int out_pipe[2] = {-1, -1};
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(rss_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const bool captured = options.stdout_target == StdoutTarget::kCaptured ||
                        options.stdout_target == StdoutTarget::kTerminal;
  if (options.stdout_target == StdoutTarget::kTerminal) {
    open_terminal(out_pipe, options.terminal_columns);
  } else if ((captured || options.stdout_target == StdoutTarget::kReaderGone) &&
             pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  if (options.stdout_target == StdoutTarget::kReaderGone) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  if (options.stderr_terminal) {
    open_terminal(err_pipe, options.terminal_columns);
  } else if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  switch (options.stdout_target) {
    case StdoutTarget::kCaptured:
    case StdoutTarget::kReaderGone:
    case StdoutTarget::kTerminal:
      posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
      break;
    case StdoutTarget::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case StdoutTarget::kFull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case StdoutTarget::kStderrTerminal:
      posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 1);
      break;
  }
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_adddup2(&actions, rss_pipe[1], 3);
  // The child starts with the default SIGPIPE, SIGINT and SIGTERM and no
  // blocked signals, as from an interactive shell, whatever the test process
  // did with them (a script that starts it in the background ignores SIGINT).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // A process group of its own, so that a time-out ends the program too.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETPGROUP);

  // The program runs under peak_rss, which reports its memory on
  // descriptor 3.
  std::vector<std::string> argv_copy = {VANDREL_PEAK_RSS, program};
  argv_copy.insert(argv_copy.end(), argv_strings.begin(), argv_strings.end());
  std::vector<char*> argv;
  for (auto& arg : argv_copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = child_environment(options);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, VANDREL_PEAK_RSS, &actions, &attributes,
                                  argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in_pipe[0]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);
  close(rss_pipe[1]);
  if (spawned != 0) {
    close(rss_pipe[0]);
    close(in_pipe[1]);
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error(std::string("spawn: ") + std::strerror(spawned));
  }

  // Standard input is written whole up front; the tests feed small inputs only.
  if (options.stdin_bytes) {
    const std::string& bytes = *options.stdin_bytes;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n =
          write(in_pipe[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  close(in_pipe[1]);

  RunResult result;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = captured ? 2 : 1;
  // Reads once from each descriptor that poll found ready.
  const auto read_ready = [&] {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // A terminal's master side reads EIO, not end of file, once the child
        // is gone.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  };
  bool signalled = false;
  bool awaiting_stop = false;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      break;
    }
    // A stopped child writes nothing: look at it every few milliseconds.
    const auto wait =
        awaiting_stop ? std::min(left, std::chrono::milliseconds(10)) : left;
    const int ready = poll(fds, 2, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) read_ready();
    if (options.signal_when && !signalled &&
        result.err.find(options.signal_when->text) != std::string::npos) {
      kill(-pid, options.signal_when->signal_number);
      signalled = true;
      awaiting_stop = options.signal_when->signal_number == SIGTSTP;
    }
    siginfo_t stop{};
    if (awaiting_stop &&
        waitid(P_PID, static_cast<id_t>(pid), &stop,
               WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
        stop.si_pid == pid) {
      // All that it wrote before it stopped.
      while (open_pipes > 0 && poll(fds, 2, 0) > 0) read_ready();
      result.stop_signal = stop.si_status;
      result.err_when_stopped = result.err.size();
      kill(-pid, SIGCONT);
      awaiting_stop = false;
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  char report[32] = {};
  if (read(rss_pipe[0], report, sizeof report - 1) > 0)
    result.peak_rss_kib = std::strtol(report, nullptr, 10);
  close(rss_pipe[0]);
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.status = 128 + WTERMSIG(wait_status);
  }
  return result;
}

}  // namespace

const char* vandrel_binary() { return VANDREL_BINARY; }

RunResult run_vandrel(const std::vector<std::string>& args,
                      const RunOptions& options) {
  const char* binary =
      options.binary != nullptr ? options.binary : vandrel_binary();
  // The wrapper is for vandrel alone.
  const std::vector<std::string> wrapper =
      options.binary == nullptr ? wrapper_words() : std::vector<std::string>{};
  const bool wrapped = !wrapper.empty();
  const bool launched = wrapped || !options.launcher.empty();
  std::vector<std::string> argv = options.launcher;
  argv.insert(argv.end(), wrapper.begin(), wrapper.end());
  argv.push_back(launched ? binary : options.argv0);
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string program = launched ? argv[0] : binary;
  RunResult result = spawn_and_wait(
      program, argv, options,
      wrapped ? options.timeout * kWrappedTimeoutFactor : options.timeout);
  result.wrapped = wrapped;
  return result;
}

RunResult run_program(const std::vector<std::string>& argv,
                      const RunOptions& options) {
  std::vector<std::string> launched = options.launcher;
  launched.insert(launched.end(), argv.begin(), argv.end());
  return spawn_and_wait(launched.at(0), launched, options, options.timeout);
}

}  // namespace vandrel::testing
