// wrap_words: words added to the row while they fit, greedily.
#include "terminal/word_wrap.h"

#include "base/utf8.h"

namespace vandrel {
namespace {

// The columns that `text` takes: one per character.
std::size_t columns_of(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count)
    at += next_utf8_unit(text, at).length;
  return count;
}

}  // namespace

std::string wrap_words(std::string_view text, std::size_t columns,
                       std::string_view indent) {
  const std::size_t indent_columns = columns_of(indent);
  std::string wrapped;
  std::size_t row_columns = 0;  // of the row being filled
  bool row_empty = true;        // no word on it yet
  std::size_t at = 0;
  while (at < text.size()) {
    // The spaces before the next word and the word itself.
    std::size_t word = text.find_first_not_of(' ', at);
    if (word == std::string_view::npos) word = text.size();
    std::size_t end = text.find(' ', word);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view spaces = text.substr(at, word - at);
    const std::string_view word_text = text.substr(word, end - word);
    const std::size_t wide = columns_of(spaces) + columns_of(word_text);
    if (!row_empty && !word_text.empty() && row_columns + wide > columns) {
      // The spaces give way to the break.
      wrapped += '\n';
      wrapped += indent;
      wrapped += word_text;
      row_columns = indent_columns + columns_of(word_text);
    } else {
      wrapped += spaces;
      wrapped += word_text;
      row_columns += wide;
      row_empty = row_empty && word_text.empty();
    }
    at = end;
  }
  return wrapped;
}

}  // namespace vandrel
