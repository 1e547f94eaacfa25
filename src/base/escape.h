// Text from outside (a printer's reply, a reason phrase, a name from the
// network) made safe to show on a terminal: every byte or character that a
// terminal acts on instead of showing, or that turns the text around, written
// as an escape that a person can read.
#ifndef VANDREL_BASE_ESCAPE_H_
#define VANDREL_BASE_ESCAPE_H_

#include <string>
#include <string_view>

namespace vandrel {

// Which of the two line-shaping controls stay as they are.
enum class LineBreaks {
  kEscaped,  // one line: "\n" and "\t" escaped like the rest
  kKept,     // line feeds and tabs stay; every other control is escaped
};

// Returns `text` with these written as escapes: C0 controls and DEL ("\n",
// "\r", "\t", else "\x1b"), each byte that is not part of well-formed UTF-8
// ("\xc3"), C1 controls ("\u{9b}"), and the bidirectional and line-separating
// format characters U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069, U+2028 and U+2029 ("\u{202e}"). Everything else is kept.
std::string escape_controls(std::string_view text,
                            LineBreaks line_breaks = LineBreaks::kEscaped);

}  // namespace vandrel

#endif  // VANDREL_BASE_ESCAPE_H_
