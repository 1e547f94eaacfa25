#include "config/toml_code_point_swap.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace vandrel {
namespace {

std::string utf8(char32_t first, char32_t last) {
  std::string text;
  for (char32_t c = first; c <= last; ++c) append_utf8(c, text);
  return text;
}

TEST(CodePointSwapTest, SwapsTheMishandledCodePointsForUnusedOnes) {
  const struct {
    std::string text;
    std::string swapped;
  } cases[] = {
      {"", ""},
      {"a = 1 # plain ASCII\n", "a = 1 # plain ASCII\n"},
      // Blanks that the lookup names, code points it answers at once, and
      // four-byte ones stay.
      {"\xC2\xA0\xE3\x80\x80\xEF\xBB\xBF\xE1\x9A\x80\xF0\x9F\x98\x80\xC2\x9F",
       "\xC2\xA0\xE3\x80\x80\xEF\xBB\xBF\xE1\x9A\x80\xF0\x9F\x98\x80\xC2\x9F"},
      // U+00E9 and U+00A7 take U+049A and U+049B, in the order of their code
      // points, wherever they are.
      {"a = 1\xC3\xA9 # \xC2\xA7\xC3\xA9", "a = 1\xD2\x9B # \xD2\x9A\xD2\x9B"},
      // A partner already in the text is passed over.
      {"\xC3\xA9\xD2\x9A", "\xD2\x9B\xD2\x9A"},
      // Three bytes: U+3001 and U+FE10 take CJK ideographs from U+4E00.
      {"\xE3\x80\x81\xEF\xB8\x90\xE4\xB8\x80",
       "\xE4\xB8\x81\xE4\xB8\x82\xE4\xB8\x80"},
  };
  for (const auto& c : cases) {
    const Result<CodePointSwap> swap = CodePointSwap::for_text(c.text);
    ASSERT_TRUE(swap) << c.text;
    const std::string swapped = swap->apply(c.text);
    EXPECT_EQ(swapped, c.swapped) << c.text;
    EXPECT_EQ(swap->apply(swapped), c.text) << c.text;
  }
}

TEST(CodePointSwapTest, LeavesNoMishandledCodePoint) {
  // Many two-byte code points and all of the three-byte ranges that the
  // lookup mishandles, with the code points around them; the swapped text
  // then holds none of the mishandled ones.
  const std::string text =
      utf8(0xA0, 0x300) + utf8(0x2C50, 0x3060) + utf8(0xFB20, 0xFFFF);
  const Result<CodePointSwap> swap = CodePointSwap::for_text(text);
  ASSERT_TRUE(swap);
  const std::string swapped = swap->apply(text);
  EXPECT_EQ(swapped.size(), text.size());
  EXPECT_EQ(swap->apply(swapped), text);
  for (const std::string& kept :
       {std::string("\xC2\xA0"), std::string("\xE3\x80\x80"),
        std::string("\xE2\xB1\x9D"), std::string("\xE3\x81\x98"),
        std::string("\xEF\xAC\xA5"), std::string("\xEF\xBB\xBF"),
        std::string("\xEF\xBF\xBF")}) {
    EXPECT_NE(swapped.find(kept), std::string::npos);
  }
  for (const char32_t c : {U'\u00A1', U'\u00E9', U'\u0300', U'\u2C5E',
                           U'\u3001', U'\u3057', U'\uFB26', U'\uFEFE'}) {
    std::string one;
    append_utf8(c, one);
    EXPECT_EQ(swapped.find(one), std::string::npos)
        << std::hex << static_cast<unsigned>(c);
  }
}

TEST(CodePointSwapTest, RefusesATextWithoutEnoughTwoBytePartners) {
  // The 1016 mishandled code points of two bytes, against 870 partners.
  const Result<CodePointSwap> swap = CodePointSwap::for_text(utf8(0xA1, 0x499));
  ASSERT_FALSE(swap);
  ASSERT_NE(swap.error().toml_failure(), nullptr);
}

}  // namespace
}  // namespace vandrel
