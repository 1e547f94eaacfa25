// A paragraph of text laid out in the rows of a terminal: broken at spaces,
// never inside a word, each row after the first indented, so that a long
// path stays whole and the next row shows where the paragraph goes on.
#ifndef VANDREL_TERMINAL_WORD_WRAP_H_
#define VANDREL_TERMINAL_WORD_WRAP_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

// Returns `text` (one line, without a line feed) as rows of at most `columns`
// columns joined by line feeds, each row after the first beginning with
// `indent`. Rows break at spaces, which the break takes the place of; a word
// wider than a row stays whole on a row of its own. Each character counts as
// one column, each byte that is not UTF-8 too. The result has no line feed
// at its end.
std::string wrap_words(std::string_view text, std::size_t columns,
                       std::string_view indent);

}  // namespace vandrel

#endif  // VANDREL_TERMINAL_WORD_WRAP_H_
