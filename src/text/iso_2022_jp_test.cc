#include "text/iso_2022_jp.h"

#include <gtest/gtest.h>

#include <string>

#include "decode_case.h"

namespace vandrel {
namespace {

struct Iso2022JpCase {
  std::string bytes;
  std::string text;
};

void expect_decodes(const Iso2022JpCase& c) {
  std::string text;
  decode_iso_2022_jp(c.bytes, text);
  EXPECT_EQ(text, c.text) << hex(c.bytes);
}

TEST(Iso2022JpTest, EscapeSequencesSwitchTheMode) {
  const Iso2022JpCase cases[] = {
      {"\x1B$B$\"$$\x1B(B!", "\u3042\u3044!"},
      {"\x1B$@$\"", "\u3042"},
      {"\x1B(J\\~a\x1B(B\\~", "\u00A5\u203Ea\\~"},
      // Katakana from 0x21 to 0x5F, nothing above.
      {"\x1B(I!1_`", "\uFF61\uFF71\uFF9F\uFFFD"},
      {"\x1B(I\x7F", "\uFFFD"},
      // An escape sequence at the start, or one that ends the input, is no
      // error.
      {"\x1B(Ba", "a"},
      {"a\x1B$B", "a"},
      {"\x1B(Ja\x1B(Jb", "ab"},
      // The NEC row 13 and the IBM rows 89 to 92 of JIS X 0208; row 9 is
      // empty.
      {"\x1B$B-!y!|~", "\u2460\u7E8A\uFF02"},
      {"\x1B$B)!", "\uFFFD"},
      // Shift out, shift in and bytes above 0x7F are errors in every mode.
      {"\x0E\x0F\x80\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\x1B(J\x0E\x80", "\uFFFD\uFFFD"},
      {"\x1B$B\x0E\x80", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// An escape sequence right after another one, with nothing decoded between
// them, is an error, so that escape sequences cannot hide text; it still
// switches the mode.
TEST(Iso2022JpTest, AnEscapeSequenceRightAfterAnotherIsAnError) {
  const Iso2022JpCase cases[] = {
      {"a\x1B(B\x1B(Jb\\", "a\uFFFDb\u00A5"},
      {"\x1B$B\x1B(B", "\uFFFD"},
      {"\x1B(J\x1B(J\x1B(J", "\uFFFD\uFFFD"},
      // An error in between counts as output.
      {"\x1B(J\x0E\x1B(B", "\uFFFD"},
      {"\x1B(J\x1B$A\x1B(B", "\uFFFD$A"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// A failed escape sequence is an error of its ESC alone: the bytes after it
// are decoded again in the mode before it, also when the end of the input
// cuts the sequence off.
TEST(Iso2022JpTest, AFailedEscapeSequenceIsAnErrorOfItsEscAlone) {
  const Iso2022JpCase cases[] = {
      {"\x1B$A", "\uFFFD$A"},
      {"\x1B$(D", "\uFFFD$(D"},
      {"\x1B.A", "\uFFFD.A"},
      {"\x1B(\x1B(Ba", "\uFFFD(a"},
      {"\x1B\x1B(Ba", "\uFFFDa"},
      {"\x1B$B\x1B$A$\"", "\uFFFD\u3061\u3042"},
      {"\x1B(J\x1B(Q\\", "\uFFFD(Q\u00A5"},
      {"\x1B", "\uFFFD"},
      {"\x1B$", "\uFFFD$"},
      {"\x1B(", "\uFFFD("},
      {"\x1B(J\x1B(", "\uFFFD("},
      // In JIS X 0208 mode the "(" then begins a pair that the end breaks.
      {"\x1B$B\x1B(", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// Inside JIS X 0208 text every byte is half of a pair: a line break is an
// error rather than a return to ASCII, a bad second byte is taken into the
// error, and an ESC ends the pair with an error and starts an escape
// sequence.
TEST(Iso2022JpTest, PairErrors) {
  const Iso2022JpCase cases[] = {
      {"\x1B$B\nA", "\uFFFD\uFFFD"},
      {"\x1B$B\r\n$\"", "\uFFFD\uFFFD\u3042"},
      {"\x1B$B$\n$\"", "\uFFFD\u3042"},
      {"\x1B$B$\x80$\"", "\uFFFD\u3042"},
      {"\x1B$B$\x1B(Ba", "\uFFFDa"},
      {"\x1B$B$\"$", "\u3042\uFFFD"},
      // Outside JIS X 0208 text a line break is text.
      {"\x1B(J\r\n", "\r\n"},
      {"\x1B(I\n", "\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

}  // namespace
}  // namespace vandrel
