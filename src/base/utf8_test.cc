// Well-formed and malformed UTF-8, and the lossy form for display.
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Table-driven checks of the UTF-8 helpers: validity, lossy replacement, the length of the valid
// prefix, encoding from code points and UTF-16, and cutting at a byte limit. The tests share no
// state. Tables spell input as byte escapes, since ill-formed sequences cannot be written as
// ordinary characters.
TEST(Utf8Test, TellsWellFormedFromMalformed) {
  static const char* const well_formed[] = {
      "",
      "plain",
      "d\xC3\xA9j\xC3\xA0",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xEF\xBF\xBF",
      "\xF4\x8F\xBF\xBF",
  };
  static const char* const malformed[] = {
      "\xFF",
      "\x80",
      "\xC3",  // a lead byte alone
      "\xC0\xAF",
      "\xE0\x80\xAF",
      "\xF0\x80\x80\xAF",  // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // > U+10FFFF
      "\xE2\x82",
      "a\xE2\x82z",
  };
  for (const char* text : well_formed) EXPECT_TRUE(is_valid_utf8(text)) << text;
  for (const char* text : malformed) EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(Utf8Test, LossyReplacesEachStrayByte) {
  // E2 82 begins a three-byte sequence that `z` interrupts, so each of the two bytes becomes its
  // own U+FFFD (EF BF BD), while `z` and the complete C3 A9 after it are kept.
  EXPECT_EQ("a\xEF\xBF\xBD\xEF\xBF\xBDz\xC3\xA9",
            lossy_utf8("a\xE2\x82z\xC3\xA9"));
  EXPECT_EQ("plain", lossy_utf8("plain"));
}

TEST(Utf8Test, ValidPrefixEndsBeforeTheFirstIllFormedSequence) {
  const struct {
    std::string bytes;
    // A count of bytes, not characters: C2 80 DF BF holds two characters, U+0080 and U+07FF, the
    // ends of the two-byte range, and gives 4.
    std::size_t valid;
  } cases[] = {
      {"", 0},
      {"plain", 5},
      {"\xC2\x80\xDF\xBF", 4},
      {"\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF", 9},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 8},
      {"a\x80", 1},
      {"a\xC1\xBF", 1},          // overlong
      {"a\xE0\x9F\xBF", 1},      // overlong
      {"a\xED\xA0\x80", 1},      // surrogate
      {"a\xF4\x90\x80\x80", 1},  // above U+10FFFF
      {"a\xF5\x80\x80\x80", 1},
      {"ab\xE2\x82", 2},  // cut off
      {"\xC3\xA9\xC3", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(valid_utf8_prefix(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8Test, AppendsCodePointsAndUtf16) {
  std::string text;
  append_utf8(U'A', text);
  append_utf8(U'\u00E9', text);
  append_utf8(U'\u20AC', text);
  append_utf8(U'\U0010FFFF', text);
  EXPECT_EQ(text, "A\u00E9\u20AC\U0010FFFF");

  text.clear();
  append_utf16(u"a\u00E9\U0001F4A9", text);
  EXPECT_EQ(text, "a\u00E9\U0001F4A9");

  // A high surrogate followed by `a`, a low one with no high one before it, and a high one at the
  // end: each becomes one U+FFFD.
  const char16_t lone[] = {0xD83D, u'a', 0xDCA9, 0xD83D};
  text.clear();
  // The array has no terminating zero, so its length must be passed.
  append_utf16(std::u16string_view(lone, 4), text);
  EXPECT_EQ(text,
            "\uFFFD"
            "a\uFFFD\uFFFD");
}

TEST(Utf8Test, PrefixWithinEndsOnACharacterBoundary) {
  const struct {
    std::string text;
    // E2 80 AE needs three bytes, so a limit of 2 leaves an empty prefix, not part of a character.
    std::size_t max_bytes;
    std::string prefix;
  } cases[] = {
      {"plain", 9, "plain"},
      {"plain", 3, "pla"},
      {"plain", 0, ""},
      {"ab\xC3\xA9", 3, "ab"},          // not the lone lead byte
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},  // the whole character
      {"\xE2\x80\xAEx", 2, ""},
      {"\xF0\x9F\x98\x80!", 4, "\xF0\x9F\x98\x80"},
      // Ill-formed bytes are shown one by one, and may be cut between.
      {"a\xE2\x82z", 2, "a\xE2"},
      {"\xFF\xFE", 1, "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_prefix_within(c.text, c.max_bytes), c.prefix)
        << c.text << " within " << c.max_bytes;
  }
}

}  // namespace
}  // namespace vandrel
