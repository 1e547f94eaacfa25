// Rows broken at spaces only, continuation rows indented.
#include "terminal/word_wrap.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(WordWrapTest, BreaksAtSpacesAndIndentsTheRowsAfterTheFirst) {
  const struct {
    std::string_view text;
    std::size_t columns;
    std::string wrapped;
  } cases[] = {
      {"hint: short", 80, "hint: short"},
      {"", 10, ""},
      // Exactly full rows stay as they are.
      {"hint: abc def", 13, "hint: abc def"},
      {"hint: abc def", 12, "hint: abc\n      def"},
      {"hint: one two three four", 15,
       "hint: one two\n      three\n      four"},
      // A word wider than a row is not cut: it stays whole on a row of its
      // own, and the row after it starts afresh.
      {"hint: see /a/very/long/path/to/printer.toml now", 16,
       "hint: see\n      /a/very/long/path/to/printer.toml\n      now"},
      {"/a/very/long/path x", 5, "/a/very/long/path\n      x"},
      // Runs of spaces inside a row are kept; at a break they go.
      {"a  b    c", 6, "a  b\n      c"},
      // Characters, not bytes, are columns.
      {"hint: caf\xc3\xa9 \xc3\xa9t\xc3\xa9", 14,
       "hint: caf\xc3\xa9 \xc3\xa9t\xc3\xa9"},
      {"hint: caf\xc3\xa9 \xc3\xa9t\xc3\xa9", 13,
       "hint: caf\xc3\xa9\n      \xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_words(c.text, c.columns, "      "), c.wrapped)
        << c.text << " in " << c.columns;
  }
}

}  // namespace
}  // namespace vandrel
