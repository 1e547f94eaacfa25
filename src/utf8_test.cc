// Well-formed and malformed UTF-8, and the lossy form for display.
#include "utf8.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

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
  EXPECT_EQ("a\xEF\xBF\xBD\xEF\xBF\xBDz\xC3\xA9",
            lossy_utf8("a\xE2\x82z\xC3\xA9"));
  EXPECT_EQ("plain", lossy_utf8("plain"));
}

}  // namespace
}  // namespace vandrel
