// StatusLine: "\r" + text + "erase to end of line" for each draw, "\r" + "erase
// to end of line" to erase. The signal handler does only what is safe in a
// handler: it reads two lock-free atomics, writes the erase, and raises the
// signal again, which its default action (restored on entry by SA_RESETHAND)
// then carries out once the handler returns.
#include "terminal/status_line.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>

#include "base/line_output.h"
#include "terminal/terminal.h"

namespace vandrel {
namespace {

// Erases from the cursor to the end of the row.
constexpr std::string_view kEraseToEnd = "\x1b[K";

// The erase of the whole line: a carriage return and kEraseToEnd, in one
// piece that the signal handler writes with one call.
constexpr auto kErase = [] {
  std::array<char, 1 + kEraseToEnd.size()> bytes{'\r'};
  std::copy(kEraseToEnd.begin(), kEraseToEnd.end(), bytes.begin() + 1);
  return bytes;
}();

// What the handler needs: the line's descriptor and whether it shows.
std::atomic<int> line_fd{-1};
std::atomic<bool> line_drawn{false};
static_assert(std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

extern "C" void erase_and_raise(int signal_number) {
  const int saved_errno = errno;
  if (line_drawn.load()) {
    const ssize_t ignored =
        ::write(line_fd.load(), kErase.data(), kErase.size());
    static_cast<void>(ignored);
  }
  ::raise(signal_number);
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
  action.sa_handler = erase_and_raise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

StatusLine::StatusLine(int fd, const char* term)
    : fd_(fd), enabled_(is_terminal(fd) && takes_escapes(term)) {
  if (!enabled_) return;
  line_fd.store(fd_);
  for (Caught& signal : caught_)
    signal.caught = catch_signal(signal.signal_number, signal.previous);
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
  std::string line(text.substr(0, columns()));
  // Marked as drawn before the first byte goes out, so that a signal in
  // between still erases what got there.
  drawn_ = true;
  line_drawn.store(true);
  // A line that cannot be drawn is not worth failing the run for.
  write_all(fd_, "\r" + line + std::string(kEraseToEnd));
}

void StatusLine::erase() {
  if (!drawn_) return;
  write_all(fd_, std::string_view(kErase.data(), kErase.size()));
  drawn_ = false;
  line_drawn.store(false);
}

}  // namespace vandrel
