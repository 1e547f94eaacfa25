// A status line laid out to fit one row of a terminal: its parts shrink, and
// then go, in the order of their importance, so that what matters most is the
// last to go.
#ifndef VANDREL_TERMINAL_LINE_FIT_H_
#define VANDREL_TERMINAL_LINE_FIT_H_

#include <cstddef>
#include <string>
#include <vector>

namespace vandrel {

// One part of a line, in the forms it may take from the widest down; an empty
// form leaves the part out. The text is ASCII, so that bytes are columns.
struct LinePart {
  std::vector<std::string> forms;
  int importance = 0;     // parts of lower importance shrink first
  std::string separator;  // written before the part unless nothing precedes it
};

// Returns the parts, each in its widest form that lets the whole line fit in
// `columns`, shrinking the least important part that can still shrink one
// form at a time (of equal ones, the later). When even the narrowest forms
// are too wide, the line is cut at `columns`.
std::string fit_line(const std::vector<LinePart>& parts, std::size_t columns);

}  // namespace vandrel

#endif  // VANDREL_TERMINAL_LINE_FIT_H_
