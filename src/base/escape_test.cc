// escape_controls on what a terminal would act on, and on what it shows.
#include "base/escape.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

struct Case {
  std::string in;
  std::string escaped;   // on one line
  std::string in_lines;  // line feeds and tabs kept
};

TEST(EscapeTest, WritesWhatATerminalActsOnAsEscapes) {
  const Case cases[] = {
      {"plain text", "plain text", "plain text"},
      {"a\nb\rc\td", "a\\nb\\rc\\td", "a\nb\\rc\td"},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "nul\\x00bell\\x07del\\x7f", "nul\\x00bell\\x07del\\x7f"},
      // The clipboard, the window title, a cleared screen.
      {"\x1b]52;c;ZWNobw==\x07\x1b]0;t\x07\x1b[2J",
       "\\x1b]52;c;ZWNobw==\\x07\\x1b]0;t\\x07\\x1b[2J",
       "\\x1b]52;c;ZWNobw==\\x07\\x1b]0;t\\x07\\x1b[2J"},
      // C1 controls as characters: NEL and CSI.
      {"next\xc2\x85line \xc2\x9b"
       "2J",
       "next\\u{85}line \\u{9b}2J", "next\\u{85}line \\u{9b}2J"},
      // Bytes that are not UTF-8, 0x9B among them (CSI as a byte), and a
      // lead byte alone at the end.
      {"\x9b"
       "2J \xff\xfe caf\xc3",
       "\\x9b2J \\xff\\xfe caf\\xc3", "\\x9b2J \\xff\\xfe caf\\xc3"},
      {"a\xe2\x82z", "a\\xe2\\x82z", "a\\xe2\\x82z"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},  // a surrogate
      // Characters that turn the text around or break the line.
      {"txt.\xe2\x80\xae"
       "exe",
       "txt.\\u{202e}exe", "txt.\\u{202e}exe"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80"
       "\xad",
       "\\u{200e}\\u{200f}\\u{202a}\\u{202b}\\u{202c}\\u{202d}",
       "\\u{200e}\\u{200f}\\u{202a}\\u{202b}\\u{202c}\\u{202d}"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xd8\x9c",
       "\\u{2066}\\u{2067}\\u{2068}\\u{2069}\\u{61c}",
       "\\u{2066}\\u{2067}\\u{2068}\\u{2069}\\u{61c}"},
      {"a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       "a\\u{2028}b\\u{2029}", "a\\u{2028}b\\u{2029}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_controls(c.in), c.escaped) << c.in;
    EXPECT_EQ(escape_controls(c.in, LineBreaks::kKept), c.in_lines) << c.in;
  }
}

TEST(EscapeTest, KeepsWhatATerminalShows) {
  // Letters of any script, a no-break space, the neighbours of the escaped
  // ranges, and an emoji joined by U+200D.
  for (const char* text :
       {"caf\xc3\xa9 \xc2\xa0", "\xc2\xa0\xc2\xbf", "\xe2\x80\x8d\xe2\x80\x90",
        "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
        "\xe6\x97\xa5\xe6\x9c\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
        "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xa7", "\xef\xbf\xbd"}) {
    EXPECT_EQ(escape_controls(text), text) << text;
    EXPECT_EQ(escape_controls(text, LineBreaks::kKept), text) << text;
  }
}

}  // namespace
}  // namespace vandrel
