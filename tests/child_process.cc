// Child processes: posix_spawn with the descriptors dup'ed into place, poll
// over the outputs, and waitpid polled against a deadline.
#include "child_process.h"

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
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vandrel::testing {
namespace {

// The error number is an argument because the callers get it from different places: the poll, pipe
// and waitpid calls leave it in errno, while posix_spawnp returns it.
[[noreturn]] void fail(const char* what, int error) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(error));
}

// The C argument vector of `strings`, pointing into them.
std::vector<char*> c_vector(std::vector<std::string>& strings) {
  // The pointers stay valid only while `strings` is neither changed nor destroyed. The closing
  // null pointer is what ends an argument or environment list for exec.
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits up to `wait` for any of `outputs` to be readable and reads once from
// each that is; returns whether any was.
bool read_ready(std::vector<Output>& outputs, std::chrono::milliseconds wait) {
  std::vector<pollfd> fds;
  // A closed output still gets an entry, with descriptor -1, which poll ignores. That keeps fds[i]
  // and outputs[i] in step for the loop below.
  for (const Output& output : outputs)
    fds.push_back({output.fd.get(), POLLIN, 0});
  const int ready =
      poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  if (ready < 0 && errno != EINTR) fail("poll", errno);
  // After an interrupted poll, ready is -1, so nothing is read and the caller simply tries again.
  for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
    if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
      continue;
    char buffer[65536];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      outputs[i].sink->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // A terminal's master side reads EIO, not end of file, once the child
      // is gone.
      outputs[i].fd.reset();
    }
  }
  return ready > 0;
}

bool any_open(const std::vector<Output>& outputs) {
  for (const Output& output : outputs)
    if (output.fd.get() >= 0) return true;
  return false;
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this check a self-assignment would close the descriptor and then store -1.
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Pipe make_pipe() {
  int ends[2];
  // Close-on-exec keeps a child from holding a stray copy of the write end, which would keep the
  // reader from ever seeing end of file.
  if (pipe2(ends, O_CLOEXEC) != 0) fail("pipe", errno);
  return Pipe{Fd(ends[0]), Fd(ends[1])};
}

PseudoTerminal open_terminal(unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  int master = -1;
  int child = -1;
  if (openpty(&master, &child, nullptr, nullptr, &size) != 0)
    fail("openpty", errno);
  PseudoTerminal terminal{Fd(master), Fd(child)};
  termios modes{};
  tcgetattr(child, &modes);
  // With output processing on, a terminal usually turns "\n" into "\r\n", and exact comparisons of
  // the output would fail.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(child, TCSANOW, &modes);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(child, F_SETFD, FD_CLOEXEC);
  return terminal;
}

pid_t spawn_child(const Command& command, const ChildDescriptors& descriptors,
                  const std::vector<std::string>& env) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in this order. A descriptor made by dup2 does not inherit
  // close-on-exec, so 0 to 3 survive the exec while the originals close.
  posix_spawn_file_actions_adddup2(&actions, descriptors.in, 0);
  if (descriptors.out_path != nullptr) {
    posix_spawn_file_actions_addopen(&actions, 1, descriptors.out_path,
                                     O_WRONLY, 0);
  } else if (descriptors.out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, descriptors.out, 1);
  } else {
    posix_spawn_file_actions_addclose(&actions, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, descriptors.err, 2);
  if (descriptors.report >= 0)
    posix_spawn_file_actions_adddup2(&actions, descriptors.report, 3);
  // Whatever the test process did with them: a script that starts it in the
  // background ignores SIGINT.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  // The mask is taken while the set is still empty, so nothing is blocked; the same set is then
  // filled for the signals to reset.
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  // A group of its own, so that a time-out ends what the program started.
  posix_spawnattr_setpgroup(&attributes, 0);
  // An attribute set above takes effect only if its flag is given here.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK |
                                            POSIX_SPAWN_SETSIGDEF |
                                            POSIX_SPAWN_SETPGROUP);
  // The copies supply the writable strings that the char* vectors need, and must outlive the spawn
  // call.
  std::vector<std::string> argv_strings = command.argv;
  std::vector<std::string> env_strings = env;
  const std::vector<char*> argv = c_vector(argv_strings);
  const std::vector<char*> envp = c_vector(env_strings);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, command.file.c_str(), &actions,
                                   &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) fail("spawn", spawned);
  return pid;
}

bool read_outputs(std::vector<Output>& outputs, Deadline deadline,
                  const std::function<std::chrono::milliseconds()>& watch) {
  // The first wait is bounded by an hour or the deadline, whichever is nearer; after that `watch`
  // sets the bound.
  std::chrono::milliseconds longest = std::chrono::hours(1);
  while (any_open(outputs)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    read_ready(outputs, std::min(left, longest));
    longest = watch();
  }
  return true;
}

void read_what_is_there(std::vector<Output>& outputs) {
  while (any_open(outputs) &&
         read_ready(outputs, std::chrono::milliseconds(0))) {
  }
}

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child ended by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

bool has_stopped(pid_t pid, int& stop_signal) {
  // With WNOHANG, waitid also succeeds when nothing has stopped; si_pid then stays 0 and the
  // comparison below fails.
  siginfo_t stop{};
  if (waitid(P_PID, static_cast<id_t>(pid), &stop,
             WSTOPPED | WNOHANG | WNOWAIT) != 0 ||
      stop.si_pid != pid)
    return false;
  stop_signal = stop.si_status;
  return true;
}

int wait_for_child(pid_t pid, Deadline deadline) {
  int wait_status = 0;
  for (;;) {
    // Asking before looking at the clock means that a child that has already ended is reaped with
    // its own status even when the deadline is past.
    const pid_t ended = waitpid(pid, &wait_status, WNOHANG);
    if (ended == pid) return exit_status(wait_status);
    if (ended < 0 && errno != EINTR) fail("waitpid", errno);
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The negative id addresses the process group, whose id equals `pid` because spawn_child starts
  // the child in a group of its own. The blocking wait below then reaps the child.
  kill(-pid, SIGKILL);
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) fail("waitpid", errno);
  }
  return exit_status(wait_status);
}

}  // namespace vandrel::testing
