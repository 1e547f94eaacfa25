// A transient status line at the foot of a terminal: redrawn in place and
// erased, so that nothing of it stays on the screen, also when the process is
// ended while it shows by SIGINT (Ctrl-C), SIGTERM, SIGHUP (the terminal
// closed) or SIGQUIT (Ctrl-\); stopped by SIGTSTP (Ctrl-Z), it is erased, and
// drawn again on SIGCONT (fg, bg).
#ifndef VANDREL_TERMINAL_STATUS_LINE_H_
#define VANDREL_TERMINAL_STATUS_LINE_H_

#include <signal.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

class StatusLine {
 public:
  // A line on `fd`, drawn only when `fd` is a terminal and `term` (the value
  // of TERM, nullptr when unset) takes escape sequences; otherwise every call
  // does nothing. An enabled line catches those six signals where they have
  // their default action: to erase itself before the signal ends or stops
  // the process, and to draw itself again once the process goes on. One line
  // at a time.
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
  // The bytes of the last draw, which SIGCONT's handler writes again.
  std::string drawn_;
  // For each signal caught, its earlier action.
  struct Caught {
    int signal_number;
    bool caught;
    struct sigaction previous;
  };
  Caught caught_[6] = {{SIGINT, false, {}},  {SIGTERM, false, {}},
                       {SIGHUP, false, {}},  {SIGQUIT, false, {}},
                       {SIGTSTP, false, {}}, {SIGCONT, false, {}}};
  sigset_t caught_set_;  // those caught
};

}  // namespace vandrel

#endif  // VANDREL_TERMINAL_STATUS_LINE_H_
