/*
 * Checks the single-byte decoders from both ends: chosen byte strings against the text they must
 * give, then the bounds of each entry in the index tables. The strings pin exact values at a few
 * bytes per encoding, while the sweep covers the whole upper half but not which character each
 * byte gets.
 */
#include "text/single_byte.h"

#include <gtest/gtest.h>

#include "decode_case.h"
#include "text/encoding.h"

namespace vandrel {
namespace {

// Corrected bytes stand beside uncorrected neighbours, so a correction that lands one byte off
// shows up: windows-874 has 0xDA and 0xDF around the run 0xDB to 0xDE. In ISO-8859-16, 0xA4 takes
// its listed U+20AC, while 0xA7 is not listed and keeps U+00A7.
TEST(SingleByteTest, DecodesByTheStandardsIndexes) {
  const DecodeCase cases[] = {
      // Where ICU decodes otherwise: its IBM866 permutes 0x1A, 0x1C and 0x7F.
      {Encoding::kIbm866, "\x1A\x1C\x7F", "\x1A\x1C\x7F"},
      {Encoding::kIbm866, "\x80\xB0\xFF", "\u0410\u2591\u00A0"},
      {Encoding::kIso8859_2, "\xA1\xFF", "\u0104\u02D9"},
      {Encoding::kIso8859_3, "\xA1\xA5\xFF", "\u0126\uFFFD\u02D9"},
      {Encoding::kIso8859_4, "\xA1\xFF", "\u0104\u02D9"},
      {Encoding::kIso8859_5, "\xB0\xF0", "\u0410\u2116"},
      {Encoding::kIso8859_6, "\xA1\xC7\xFF", "\uFFFD\u0627\uFFFD"},
      {Encoding::kIso8859_7, "\xAE\xC1", "\uFFFD\u0391"},
      {Encoding::kIso8859_8, "\xDF\xE0\xFD", "\u2017\u05D0\u200E"},
      {Encoding::kIso8859_8I, "\xDF\xE0\xFD", "\u2017\u05D0\u200E"},
      {Encoding::kIso8859_10, "\xA1\xFF", "\u0104\u0138"},
      {Encoding::kIso8859_13, "\xA1\xFF", "\u201D\u2019"},
      {Encoding::kIso8859_14, "\xA1\xFF", "\u1E02\u00FF"},
      {Encoding::kIso8859_15, "\xA4\xBC", "\u20AC\u0152"},
      // ICU has no ISO-8859-16.
      {Encoding::kIso8859_16, "\x80\xA4\xA7\xAA\xFE",
       "\u0080\u20AC\u00A7\u0218\u021B"},
      {Encoding::kKoi8R, "\xC1\xAE\xBE", "\u0430\u255D\u256C"},
      // Where ICU decodes otherwise: 0xAE and 0xBE.
      {Encoding::kKoi8U, "\xAE\xBE\xA4", "\u045E\u040E\u0454"},
      {Encoding::kMacintosh, "\x80\xF0", "\u00C4\uF8FF"},
      // Where ICU decodes otherwise: 0xDB to 0xDE and 0xFC to 0xFF.
      {Encoding::kWindows874, "\x80\xA1\xDA\xDB\xDE\xDF\xFB\xFC\xFF",
       "\u20AC\u0E01\u0E3A\uFFFD\uFFFD\u0E3F\u0E5B\uFFFD\uFFFD"},
      {Encoding::kWindows1250, "\x8A\xFF", "\u0160\u02D9"},
      {Encoding::kWindows1251, "\x80\xFF", "\u0402\u044F"},
      {Encoding::kWindows1252, "\x80\x81\x9F\xE9", "\u20AC\u0081\u0178\u00E9"},
      // Where ICU decodes otherwise: 0xAA.
      {Encoding::kWindows1253, "\xA9\xAA\xAB", "\u00A9\uFFFD\u00AB"},
      {Encoding::kWindows1254, "\xD0\xFD", "\u011E\u0131"},
      // Where ICU decodes otherwise: 0xCA.
      {Encoding::kWindows1255, "\xC9\xCA\xCB", "\u05B9\u05BA\u05BB"},
      {Encoding::kWindows1256, "\x81\xFF", "\u067E\u06D2"},
      {Encoding::kWindows1257, "\xA1\xFF", "\uFFFD\u02D9"},
      {Encoding::kWindows1258, "\xD2\xFE", "\u0309\u20AB"},
      {Encoding::kXMacCyrillic, "\x80\xFF", "\u0410\u20AC"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

TEST(SingleByteTest, EveryByteDecodesToOneCodePoint) {
  // These are the same two ends that single_byte.cc counts its slots from, so an encoding added
  // between them also needs its place in kIcuNames.
  for (int k = static_cast<int>(Encoding::kIbm866);
       k <= static_cast<int>(Encoding::kXMacCyrillic); ++k) {
    const auto encoding = static_cast<Encoding>(k);
    ASSERT_TRUE(is_single_byte(encoding));
    for (const char16_t code_point : single_byte_index(encoding)) {
      // An entry is a single UTF-16 unit encoded on its own, so half of a surrogate pair could
      // never become a character. U+FFFD passes, as it marks a byte without an entry.
      EXPECT_FALSE(code_point >= 0xD800 && code_point <= 0xDFFF)
          << encoding_name(encoding);
      EXPECT_GE(code_point, 0x80) << encoding_name(encoding);
    }
  }
  // Callers need this answer before they ask for an index, because the slot is a plain subtraction
  // with no range check.
  EXPECT_FALSE(is_single_byte(Encoding::kUtf8));
  EXPECT_FALSE(is_single_byte(Encoding::kGbk));
}

}  // namespace
}  // namespace vandrel
