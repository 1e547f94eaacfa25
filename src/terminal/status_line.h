// A transient status line at the foot of a terminal: redrawn in place and
// erased, so that nothing of it stays on the screen, also when the process is
// ended by SIGINT or SIGTERM while it shows.
#ifndef VANDREL_TERMINAL_STATUS_LINE_H_
#define VANDREL_TERMINAL_STATUS_LINE_H_

#include <signal.h>

#include <cstddef>
#include <string_view>

namespace vandrel {

class StatusLine {
 public:
  // A line on `fd`, drawn only when `fd` is a terminal and `term` (the value
  // of TERM, nullptr when unset) takes escape sequences; otherwise every call
  // does nothing. An enabled line catches SIGINT and SIGTERM where they have
  // their default action, to erase itself before the signal ends the process.
  // One line at a time.
  StatusLine(int fd, const char* term);
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;
  // Erases the line and gives the signals back their earlier actions.
  ~StatusLine();

  bool enabled() const { return enabled_; }

  // The columns that a line may take: one less than the terminal's width, so
  // that the cursor never wraps to a row that the carriage return cannot
  // reach.
  std::size_t columns() const;

  // Replaces what the line shows with `text` (ASCII), cut to columns().
  void show(std::string_view text);

  // Erases the line if it shows anything.
  void erase();

 private:
  int fd_;
  bool enabled_;
  bool drawn_ = false;
  struct sigaction previous_interrupt_ {};
  struct sigaction previous_terminate_ {};
  bool caught_interrupt_ = false;
  bool caught_terminate_ = false;
};

}  // namespace vandrel

#endif  // VANDREL_TERMINAL_STATUS_LINE_H_
