#include "text/multi_byte.h"

#include <gtest/gtest.h>

#include "decode_case.h"
#include "text/decode.h"

namespace vandrel {
namespace {

TEST(MultiByteTest, DecodesAsTheStandardDoes) {
  const DecodeCase cases[] = {
      {Encoding::kShiftJis, "\x82\xA0\x88\x9F", "\u3042\u4E9C"},
      {Encoding::kShiftJis, "\\~", "\\~"},
      // ICU's converter permutes these three, as IBM code pages do.
      {Encoding::kShiftJis, "\x1A\x1C\x7F", "\x1A\x1C\x7F"},
      {Encoding::kShiftJis, "\xA1\xDF", "\uFF61\uFF9F"},
      {Encoding::kShiftJis, "\x81\x5F\x81\x60\x87\x40\xED\x40\xFA\x40",
       "\uFF3C\uFF5E\u2460\u7E8A\u2170"},
      {Encoding::kShiftJis, "\xF0\x40\xF9\xFC", "\uE000\uE757"},
      // ICU rejects 0x80.
      {Encoding::kShiftJis, "\x80", "\u0080"},
      {Encoding::kShiftJis, "\xA0\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD"},

      {Encoding::kEucJp, "\xA4\xA2\x8E\xB1", "\u3042\uFF71"},
      {Encoding::kEucJp, "\x8F\xB0\xA1", "\u4E02"},
      {Encoding::kEucJp, "\xAD\xA1\xF9\xA1", "\u2460\u7E8A"},
      // ICU has these as C1 controls and as U+00A2.
      {Encoding::kEucJp, "\x80\x9F", "\uFFFD\uFFFD"},
      {Encoding::kEucJp, "\x8E\xE0", "\uFFFD"},

      {Encoding::kIso2022Jp, "\x1B$B$\"$$\x1B(B!", "\u3042\u3044!"},
      {Encoding::kIso2022Jp, "\x1B$@$\"", "\u3042"},
      {Encoding::kIso2022Jp, "\x1B(J\\~\x1B(B\\~", "\u00A5\u203E\\~"},
      {Encoding::kIso2022Jp, "\x1B(I1_", "\uFF71\uFF9F"},
      // An escape sequence right after another one is an error; it still
      // switches.
      {Encoding::kIso2022Jp, "a\x1B(B\x1B(Jb\\",
       "a\uFFFD"
       "b\u00A5"},
      {Encoding::kIso2022Jp,
       "\x1B(B"
       "a",
       "a"},
      // A failed escape sequence is an error of the ESC byte alone.
      {Encoding::kIso2022Jp, "\x1B$A", "\uFFFD$A"},
      {Encoding::kIso2022Jp, "\x1B$(D", "\uFFFD$(D"},
      {Encoding::kIso2022Jp, "\x1B.A", "\uFFFD.A"},
      {Encoding::kIso2022Jp, "\x1B$B\x1B$A$\"", "\uFFFD\u3061\u3042"},
      {Encoding::kIso2022Jp, "\x0E\x0F\x80", "\uFFFD\uFFFD\uFFFD"},
      {Encoding::kIso2022Jp, "\x1B(I\x7F", "\uFFFD"},
      // A bad second byte is taken into the error, an ESC is not.
      {Encoding::kIso2022Jp, "\x1B$B$\n$\"", "\uFFFD\u3042"},
      {Encoding::kIso2022Jp, "\x1B$B$\x1B(Ba",
       "\uFFFD"
       "a"},
      {Encoding::kIso2022Jp, "\x1B$B$\"$", "\u3042\uFFFD"},

      {Encoding::kGbk, "\xC4\xE3\xBA\xC3", "\u4F60\u597D"},
      {Encoding::kGb18030, "\xC4\xE3\xBA\xC3", "\u4F60\u597D"},
      // ICU rejects 0x80.
      {Encoding::kGb18030, "\x80", "\u20AC"},
      {Encoding::kGbk, "\x80", "\u20AC"},
      // Four-byte sequences, GBK's label included.
      {Encoding::kGb18030, "\x81\x30\x81\x30", "\u0080"},
      {Encoding::kGbk, "\x90\x30\x81\x30\x95\x32\x82\x36",
       "\U00010000\U00020000"},
      {Encoding::kGb18030, "\x84\x31\xA4\x39", "\uFFFF"},
      {Encoding::kGb18030, "\xE3\x32\x9A\x35", "\U0010FFFF"},
      {Encoding::kGb18030, "\x81\x35\xF4\x37\xA8\xBC", "\uE7C7\u1E3F"},
      {Encoding::kGb18030, "\x84\x31\xA5\x30", "\uFFFD"},
      {Encoding::kGb18030, "\xE3\x32\x9A\x36", "\uFFFD"},
      // Where ICU 72 has private-use code points.
      {Encoding::kGb18030, "\xA3\xA0", "\u3000"},
      {Encoding::kGbk, "\xA6\xD9\xA6\xDA\xA6\xDB\xA6\xF3",
       "\uFE10\uFE12\uFE11\uFE19"},
      {Encoding::kGb18030, "\xFE\x59\xFE\xA0", "\u9FB4\u9FBB"},

      {Encoding::kBig5, "\xA4\x40\xA4\xA4\xA3\xE1", "\u4E00\u4E2D\u20AC"},
      {Encoding::kBig5, "\x87\x40", "\u43F0"},
      // Two code points for one pair; ICU has private-use code points.
      {Encoding::kBig5, "\x88\x62\x88\x64\x88\xA3\x88\xA5",
       "\u00CA\u0304\u00CA\u030C\u00EA\u0304\u00EA\u030C"},
      {Encoding::kBig5, "\x80\xFF", "\uFFFD\uFFFD"},

      {Encoding::kEucKr, "\xB0\xA1\xC7\xD1", "\uAC00\uD55C"},
      {Encoding::kEucKr, "\x81\x41\xC6\x52", "\uAC02\uD7A3"},
      // ICU has U+0080 and a private-use code point.
      {Encoding::kEucKr, "\x80\xFF", "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// Each error is one U+FFFD; a lead byte takes a non-ASCII byte after it into
// the error but leaves an ASCII one to be decoded.
TEST(MultiByteTest, ErrorsAreOneReplacementAndKeepTheAsciiAfterThem) {
  const DecodeCase cases[] = {
      {Encoding::kShiftJis, "\x85\x40", "\uFFFD@"},
      {Encoding::kShiftJis, "\x82\x22", "\uFFFD\""},
      {Encoding::kShiftJis, "\x85 ", "\uFFFD "},
      {Encoding::kShiftJis, "\x81\xFD", "\uFFFD"},
      {Encoding::kShiftJis, "\x82", "\uFFFD"},
      {Encoding::kShiftJis,
       "\xFD"
       "A",
       "\uFFFD"
       "A"},

      {Encoding::kEucJp,
       "\x8F"
       "A",
       "\uFFFD"
       "A"},
      {Encoding::kEucJp,
       "\x8F\xA1"
       "A",
       "\uFFFD"
       "A"},
      {Encoding::kEucJp, "\x8F\xA1\x80", "\uFFFD"},
      {Encoding::kEucJp, "\x8F\xA1\xA1", "\uFFFD"},
      {Encoding::kEucJp, "\x8F\xA1", "\uFFFD"},
      {Encoding::kEucJp,
       "\x8E"
       "A",
       "\uFFFD"
       "A"},
      {Encoding::kEucJp, "\x8E\xFE", "\uFFFD"},
      {Encoding::kEucJp, "\xA4\"", "\uFFFD\""},
      {Encoding::kEucJp, "\xA4", "\uFFFD"},

      {Encoding::kGb18030, "\x81 ", "\uFFFD "},
      {Encoding::kGb18030, "\x81\xFF", "\uFFFD"},
      {Encoding::kGb18030, "\xFF", "\uFFFD"},
      {Encoding::kGb18030, "\x81\x30", "\uFFFD"},
      {Encoding::kGb18030, "\x81\x30\x81", "\uFFFD"},
      // A broken four-byte sequence: only its first byte is the error.
      {Encoding::kGb18030, "\x81\x30\x81\x41",
       "\uFFFD"
       "0\u4E04"},
      {Encoding::kGb18030,
       "\x81\x30"
       "A",
       "\uFFFD"
       "0A"},

      {Encoding::kBig5, "\xA3 ", "\uFFFD "},
      {Encoding::kBig5, "\xA3\x80", "\uFFFD"},
      {Encoding::kBig5, "\x81\xA0", "\uFFFD"},
      {Encoding::kBig5, "\xA4", "\uFFFD"},

      {Encoding::kEucKr, "\x81 ", "\uFFFD "},
      {Encoding::kEucKr,
       "\xC9"
       "A",
       "\uFFFD"
       "A"},
      {Encoding::kEucKr, "\x81\xFF", "\uFFFD"},
      {Encoding::kEucKr, "\xB0", "\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

TEST(MultiByteTest, NoAsciiByteIsSwallowedByAnError) {
  // Digits are left out: in gb18030 a lead byte and a digit begin a four-byte
  // sequence, which the end of the input breaks as a whole.
  const Encoding encodings[] = {Encoding::kShiftJis, Encoding::kEucJp,
                                Encoding::kGb18030, Encoding::kBig5,
                                Encoding::kEucKr};
  const char ascii[] = {'\0', '\n', '"', '<', '@', 'A', '\\', 'z', '~', '\x7F'};
  for (const Encoding encoding : encodings) {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (const char after : ascii) {
        const std::string bytes{static_cast<char>(lead), after};
        const std::string text = decode(bytes, encoding);
        // A pair may be a character; if it is not, the ASCII byte survives.
        if (text.find("\uFFFD") == std::string::npos) continue;
        EXPECT_EQ(text.back(), after)
            << encoding_name(encoding) << ": " << hex(bytes);
      }
    }
  }
}

// What ICU still decodes otherwise than the Standard; listed so that a change
// in ICU shows. `standard` is what the Standard's decoder gives.
TEST(MultiByteTest, WhereIcuStillDiffersFromTheStandard) {
  const struct {
    Encoding encoding;
    std::string bytes;
    std::string text;
    std::string standard;
  } cases[] = {
      // ICU returns to ASCII at a line break inside JIS X 0208 text.
      {Encoding::kIso2022Jp, "\x1B$B\nA", "\nA", "\uFFFD\uFFFD"},
      // An escape sequence cut off by the end of the input: ICU's converter
      // cannot decode the bytes after the ESC again.
      {Encoding::kIso2022Jp, "\x1B$", "\uFFFD", "\uFFFD$"},
      // Big5-HKSCS has private-use code points where the Standard has
      // characters or nothing.
      {Encoding::kBig5, "\x88\xA9", "\uF34A", "\u23DA"},
      {Encoding::kBig5, "\x81\x40", "\uEEB8", "\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes, c.encoding), c.text)
        << encoding_name(c.encoding) << ": " << hex(c.bytes);
    EXPECT_NE(c.text, c.standard);
  }
}

TEST(MultiByteTest, IsMultiByte) {
  EXPECT_TRUE(is_multi_byte(Encoding::kGbk));
  EXPECT_TRUE(is_multi_byte(Encoding::kEucKr));
  EXPECT_FALSE(is_multi_byte(Encoding::kXMacCyrillic));
  EXPECT_FALSE(is_multi_byte(Encoding::kReplacement));
}

}  // namespace
}  // namespace vandrel
