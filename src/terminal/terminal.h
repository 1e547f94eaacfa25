// What the tool asks of the terminal on standard error before it writes a
// person anything there: is it one, does it take escape sequences, how wide
// is it.
#ifndef VANDREL_TERMINAL_TERMINAL_H_
#define VANDREL_TERMINAL_TERMINAL_H_

#include <cstddef>

namespace vandrel {

// True when `fd` is a terminal.
bool is_terminal(int fd);

// True when `fd` and `other_fd` are the same terminal, so that what is
// written to the one shows among what is written to the other.
bool same_terminal(int fd, int other_fd);

// True when a terminal of type `term` (the value of TERM; nullptr when it is
// unset) moves the cursor on escape sequences: set, not empty and not
// "dumb".
bool takes_escapes(const char* term);

// The columns of the terminal on `fd`, or `fallback` when the system does not
// say.
std::size_t terminal_columns(int fd, std::size_t fallback = 80);

}  // namespace vandrel

#endif  // VANDREL_TERMINAL_TERMINAL_H_
