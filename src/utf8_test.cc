#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel {
namespace {

TEST(Utf8Test, AcceptsWellFormedText) {
  const std::string cases[] = {
      "",
      "plain ASCII = \"text\"\n",
      std::string("nul \0 and del \x7f", 16),
      "\xc2\x80",      // U+0080, the first two-byte form
      "\xdf\xbf",      // U+07FF
      "\xe0\xa0\x80",  // U+0800, the first three-byte form
      "\xed\x9f\xbf",  // U+D7FF, just below the surrogates
      "\xee\x80\x80",  // U+E000, just above them
      "\xef\xbb\xbf"
      "a = 1",             // a byte order mark
      "\xef\xbf\xbf",      // U+FFFF
      "\xf0\x90\x80\x80",  // U+10000, the first four-byte form
      "\xf4\x8f\xbf\xbf",  // U+10FFFF, the last code point
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xa8",
  };
  for (const auto& text : cases) EXPECT_TRUE(is_valid_utf8(text)) << text;
}

TEST(Utf8Test, RejectsMalformedText) {
  const std::string cases[] = {
      "\x80",              // a continuation byte without a lead
      "a\xbf",             // the last continuation byte alone
      "\xc0\x80",          // overlong NUL
      "\xc1\xbf",          // overlong U+007F
      "\xe0\x9f\xbf",      // overlong U+07FF
      "\xf0\x8f\xbf\xbf",  // overlong U+FFFF
      "\xed\xa0\x80",      // U+D800, a surrogate
      "\xed\xbf\xbf",      // U+DFFF
      "\xf4\x90\x80\x80",  // U+110000, beyond the last code point
      "\xf5\x80\x80\x80",  // a lead byte that never occurs
      "\xff",
      "\xfe",
      "\xc3",  // cut short at the end
      "\xe2\x82",
      "\xf0\x9f\x96",
      "\xc3(",  // a continuation byte missing mid-text
      "\xe2\x28\xa1",
      "\xf0\x9f\x28\xa8",
      "ok \xe2\x82\xac then \x80",
  };
  for (const auto& text : cases) EXPECT_FALSE(is_valid_utf8(text)) << text;
}

}  // namespace
}  // namespace vandrel
