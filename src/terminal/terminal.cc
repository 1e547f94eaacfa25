// The terminal's answers: isatty, the device behind a descriptor, and the
// window size from TIOCGWINSZ.
#include "terminal/terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace vandrel {

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool same_terminal(int fd, int other_fd) {
  struct stat status = {};
  struct stat other_status = {};
  return is_terminal(fd) && is_terminal(other_fd) &&
         ::fstat(fd, &status) == 0 && ::fstat(other_fd, &other_status) == 0 &&
         status.st_rdev == other_status.st_rdev;
}

bool takes_escapes(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::size_t terminal_columns(int fd, std::size_t fallback) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return fallback;
  return size.ws_col;
}

}  // namespace vandrel
