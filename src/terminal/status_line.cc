// StatusLine: "\r" + text + "erase to end of line" for each draw, "\r" + "erase
// to end of line" to erase. The signal handlers do only what is safe in a
// handler: they read lock-free atomics, write the erase or the last draw, and
// change and raise signals. A draw and what the handlers read of it change
// with the caught signals blocked, so that a handler finds the line as it is
// on the screen.
#include "terminal/status_line.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "base/line_output.h"
#include "base/signals_blocked.h"
#include "terminal/terminal.h"

namespace vandrel {
namespace {

// Erases from the cursor to the end of the row.
constexpr std::string_view kEraseToEnd = "\x1b[K";

// The erase of the whole line: a carriage return and kEraseToEnd, in one
// piece that a signal handler writes with one call.
constexpr auto kErase = [] {
  std::array<char, 1 + kEraseToEnd.size()> bytes{'\r'};
  std::copy(kEraseToEnd.begin(), kEraseToEnd.end(), bytes.begin() + 1);
  return bytes;
}();

// What the handlers need: the line's descriptor and its last draw, empty
// while it shows nothing.
std::atomic<int> line_fd{-1};
std::atomic<const char*> line_bytes{nullptr};
std::atomic<std::size_t> line_size{0};
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

void write_in_handler(const char* bytes, std::size_t size) {
  const ssize_t ignored = ::write(line_fd.load(), bytes, size);
  static_cast<void>(ignored);
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the erase, then the signal again, which
// its default action (restored on entry by SA_RESETHAND) carries out once the
// handler returns.
extern "C" void erase_and_raise(int signal_number) {
  const int saved_errno = errno;
  if (line_size.load() != 0) write_in_handler(kErase.data(), kErase.size());
  ::raise(signal_number);
  errno = saved_errno;
}

// SIGTSTP: the erase, then the stop that the default action makes, so that
// the shell sees the process stopped by SIGTSTP; once it goes on, the handler
// is put back.
extern "C" void erase_and_stop(int signal_number) {
  const int saved_errno = errno;
  if (line_size.load() != 0) write_in_handler(kErase.data(), kErase.size());
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction handler = {};
  if (::sigaction(signal_number, &stop, &handler) == 0) {
    // Blocked while its handler runs: it stops the process when unblocked.
    ::raise(signal_number);
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
    ::sigaction(signal_number, &handler, nullptr);
  }
  errno = saved_errno;
}

// SIGCONT: the line as it was last drawn.
extern "C" void draw_again(int) {
  const int saved_errno = errno;
  const std::size_t size = line_size.load();
  if (size != 0) write_in_handler(line_bytes.load(), size);
  errno = saved_errno;
}

// Installs the handler for `signal_number` when its action is the default
// one (a shell that started the program in the background ignores SIGINT for
// it, and that stays so). Returns whether it did, with the earlier action in
// `previous`.
bool catch_signal(int signal_number, struct sigaction& previous) {
  if (::sigaction(signal_number, nullptr, &previous) != 0 ||
      previous.sa_handler != SIG_DFL)
    return false;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  switch (signal_number) {
    case SIGTSTP:
      action.sa_handler = erase_and_stop;
      // The run goes on after these two: the calls that they interrupt go
      // on too.
      action.sa_flags = SA_RESTART;
      break;
    case SIGCONT:
      action.sa_handler = draw_again;
      action.sa_flags = SA_RESTART;
      break;
    default:
      action.sa_handler = erase_and_raise;
      action.sa_flags = static_cast<int>(SA_RESETHAND);
      break;
  }
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

StatusLine::StatusLine(int fd, const char* term)
    : fd_(fd), enabled_(is_terminal(fd) && takes_escapes(term)) {
  sigemptyset(&caught_set_);
  if (!enabled_) return;
  line_fd.store(fd_);
  for (Caught& signal : caught_) {
    signal.caught = catch_signal(signal.signal_number, signal.previous);
    if (signal.caught) sigaddset(&caught_set_, signal.signal_number);
  }
}

StatusLine::~StatusLine() {
  erase();
  for (const Caught& signal : caught_) {
    if (signal.caught)
      ::sigaction(signal.signal_number, &signal.previous, nullptr);
  }
}

std::size_t StatusLine::columns() const {
  const std::size_t width = terminal_columns(fd_);
  return width > 1 ? width - 1 : 1;
}

void StatusLine::show(std::string_view text) {
  if (!enabled_) return;
  std::string draw =
      "\r" + std::string(text.substr(0, columns())) + std::string(kEraseToEnd);
  const SignalsBlocked blocked(caught_set_);
  drawn_ = std::move(draw);
  line_bytes.store(drawn_.data());
  line_size.store(drawn_.size());
  // A line that cannot be drawn is not worth failing the run for.
  write_all(fd_, drawn_);
}

void StatusLine::erase() {
  if (drawn_.empty()) return;
  const SignalsBlocked blocked(caught_set_);
  write_all(fd_, std::string_view(kErase.data(), kErase.size()));
  drawn_.clear();
  line_size.store(0);
  line_bytes.store(nullptr);
}

}  // namespace vandrel
