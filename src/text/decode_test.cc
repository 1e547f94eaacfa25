// decode: BOM sniffing, the decoders written out here, and what holds for
// every encoding whatever the input.
#include "text/decode.h"

#include <gtest/gtest.h>

#include <random>

#include "base/utf8.h"
#include "decode_case.h"
#include "text/multi_byte.h"
#include "text/single_byte.h"

namespace vandrel {
namespace {

// Turns a loop index into the enumerator of that value. The enumerators run from 0 without a gap,
// so every k below kEncodingCount is a real encoding and the loops below need no list of their
// own.
Encoding encoding_at(int k) { return static_cast<Encoding>(k); }

// Rows pair a label with the mark of another encoding, so the expected text can come only from the
// mark's decoder: Shift_JIS with FE FF 00 41 must give "A" by way of UTF-16BE.
TEST(DecodeTest, ByteOrderMarkOverridesTheEncodingAndIsDropped) {
  using namespace std::string_literals;
  // The s suffix keeps NUL bytes that a conversion from a plain char pointer would stop at.
  // Literals are split where a hex escape would swallow the next letter, as \xFE directly before A
  // would.
  const DecodeCase cases[] = {
      {Encoding::kWindows1252, "\xEF\xBB\xBF\xC3\xA9", "\u00E9"},
      {Encoding::kUtf16Le,
       "\xEF\xBB\xBF"
       "ok",
       "ok"},
      {Encoding::kUtf8,
       "\xFF\xFE"
       "A\0"s,
       "A"},
      {Encoding::kShiftJis, "\xFE\xFF\0A"s, "A"},
      {Encoding::kUtf16Be, "\xFF\xFE\x42\x30", "\u3042"},
      {Encoding::kUtf16Le, "\xFE\xFF\x30\x42", "\u3042"},
      {Encoding::kReplacement,
       "\xEF\xBB\xBF"
       "abc",
       "abc"},
      {Encoding::kUtf8, "\xEF\xBB\xBF", ""},
      {Encoding::kUtf8, "\xFE\xFF", ""},
      // Only the first byte order mark goes; the second is text.
      {Encoding::kUtf8, "\xEF\xBB\xBF\xEF\xBB\xBF", "\uFEFF"},
      // Not a whole byte order mark: decoded by the label.
      {Encoding::kWindows1252,
       "\xEF\xBB"
       "A",
       "\u00EF\u00BB"
       "A"},
      {Encoding::kUtf8, "\xEF\xBB", "\uFFFD"},
      {Encoding::kUtf8,
       "\xFE"
       "A",
       "\uFFFD"
       "A"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// How many U+FFFD come out depends on how far the bytes could still have been a character. E0 80
// 80 gives three, because 80 cannot follow E0 and each byte is an error of its own; F0 9F 92 is a
// good beginning cut short and gives one.
TEST(DecodeTest, Utf8) {
  const DecodeCase cases[] = {
      {Encoding::kUtf8, "", ""},
      {Encoding::kUtf8, "{\"state\":\"IDLE\"}", "{\"state\":\"IDLE\"}"},
      {Encoding::kUtf8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xA9",
       "\u00E9\u20AC\U0001F4A9"},
      // One U+FFFD per maximal subpart of an ill-formed sequence.
      {Encoding::kUtf8,
       "a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {Encoding::kUtf8, "\x80", "\uFFFD"},
      {Encoding::kUtf8, "\xC0\xAF", "\uFFFD\uFFFD"},
      {Encoding::kUtf8, "\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
      {Encoding::kUtf8, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {Encoding::kUtf8, "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {Encoding::kUtf8, "\xE2\x82(", "\uFFFD("},
      {Encoding::kUtf8, "\xF0\x9F\x92", "\uFFFD"},
      {Encoding::kUtf8,
       "\xF0\x9F\x92"
       "A",
       "\uFFFD"
       "A"},
      {Encoding::kUtf8, "\xC3", "\uFFFD"},
      {Encoding::kUtf8, "ok\xC3\xA9\xC3", "ok\u00E9\uFFFD"},
      {Encoding::kUtf8, "\xF8\x88\x80\x80\x80",
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// The pair D83D DCA9 appears in both byte orders and must give the same character: 0x10000 + (0x3D
// << 10) + 0xA9 = 0x1F4A9.
TEST(DecodeTest, Utf16) {
  using namespace std::string_literals;
  // In D8 00 D8 3D DC A9 the unit that proves the first lead unpaired is a lead itself. It has to
  // be kept, not dropped with the error, or DCA9 would find no partner.
  const DecodeCase cases[] = {
      {Encoding::kUtf16Le, "A\0\x42\x30"s, "A\u3042"},
      {Encoding::kUtf16Be, "\0A\x30\x42"s, "A\u3042"},
      {Encoding::kUtf16Le, "\x3D\xD8\xA9\xDC", "\U0001F4A9"},
      {Encoding::kUtf16Be, "\xD8\x3D\xDC\xA9", "\U0001F4A9"},
      // An odd last byte.
      {Encoding::kUtf16Le, "A\0B"s, "A\uFFFD"},
      {Encoding::kUtf16Be, "\0A\0"s, "A\uFFFD"},
      // An unpaired lead surrogate; the unit after it is decoded on its own.
      {Encoding::kUtf16Le,
       "\x00\xD8"
       "A\0"s,
       "\uFFFD"
       "A"},
      {Encoding::kUtf16Be, "\xD8\x00\xD8\x3D\xDC\xA9"s, "\uFFFD\U0001F4A9"},
      {Encoding::kUtf16Le, "\x00\xD8"s, "\uFFFD"},
      // A lead surrogate and an odd byte at the end make one error.
      {Encoding::kUtf16Le,
       "\x00\xD8"
       "A"s,
       "\uFFFD"},
      // An unpaired trail surrogate.
      {Encoding::kUtf16Le,
       "\x00\xDC"
       "A\0"s,
       "\uFFFD"
       "A"},
      {Encoding::kUtf16Be, "\xDC\x00\xD8\x00"s, "\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// Replacement gives one U+FFFD whatever the length of the input. For x-user-defined the rows take
// both sides of the boundary: 7F stays, 80 becomes U+F780, and C1 lies 0x41 further on, at U+F7C1.
TEST(DecodeTest, ReplacementAndXUserDefined) {
  const DecodeCase cases[] = {
      {Encoding::kReplacement, "", ""},
      {Encoding::kReplacement, "a", "\uFFFD"},
      {Encoding::kReplacement, "\x1B$)Cabc\x0E!!", "\uFFFD"},
      {Encoding::kXUserDefined, "a\x7F", "a\x7F"},
      {Encoding::kXUserDefined, "\x80\xC1\xFF", "\uF780\uF7C1\uF7FF"},
  };
  for (const auto& c : cases) expect_decodes(c);
}

// Bytes drawn mostly from what makes decoders change state: ASCII, ESC and
// the characters of escape sequences, lead and trail bytes, and the rest.
std::string random_bytes(std::mt19937& random) {
  static constexpr unsigned char kInteresting[] = {
      0x00, 0x0A, 0x0E, 0x1B, 0x24, 0x28, 0x30, 0x39, 0x40, 0x41, 0x42, 0x49,
      0x4A, 0x5C, 0x7E, 0x7F, 0x80, 0x81, 0x8E, 0x8F, 0xA0, 0xA1, 0xC2, 0xD8,
      0xDC, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xFD, 0xFE, 0xFF};
  // Both bounds are inclusive, so empty input can be drawn too.
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0,
                                                  std::size(kInteresting) - 1);
  std::string bytes(length(random), '\0');
  // The first draw sends half of the bytes to the table and half to a second draw over the full
  // range, so no byte value is ruled out.
  for (char& c : bytes)
    c = static_cast<char>(any_byte(random) < 128 ? kInteresting[pick(random)]
                                                 : any_byte(random));
  return bytes;
}

TEST(DecodeTest, TextIsValidUtf8ForAnyInput) {
  // The fixed seed makes a failure repeatable with the same standard library; another library's
  // distributions may draw other bytes from it.
  std::mt19937 random(20240917);
  // One generator runs through all the encodings, so adding one in the middle changes the inputs
  // of those after it.
  for (int k = 0; k < kEncodingCount; ++k) {
    const Encoding encoding = encoding_at(k);
    for (int round = 0; round < 300; ++round) {
      const std::string bytes = random_bytes(random);
      const std::string text = decode(bytes, encoding);
      // A valid prefix as long as the text means that no ill-formed byte is left anywhere in it.
      EXPECT_EQ(valid_utf8_prefix(text), text.size())
          << encoding_name(encoding) << ": " << hex(bytes);
    }
  }
}

// A default string_view has a null data pointer as well as size 0, so no decoder may read a byte
// before it has checked the size.
TEST(DecodeTest, NoBytesAreNoText) {
  for (int k = 0; k < kEncodingCount; ++k) {
    EXPECT_EQ(decode(std::string_view(), encoding_at(k)), "")
        << encoding_name(encoding_at(k));
  }
}

// decode() and decode_needs_icu() leave bytes that are all ASCII as they are,
// without ICU's tables, in every encoding whose decoder keeps them: those
// decoders themselves show that it does.
TEST(DecodeTest, AsciiDecodesAsItselfInAsciiCompatibleEncodings) {
  std::string ascii;
  for (int byte = 0; byte < 0x80; ++byte) ascii += static_cast<char>(byte);
  std::string iso_2022_jp_ascii;
  for (const char c : ascii) {
    if (c != '\x0E' && c != '\x0F' && c != '\x1B') iso_2022_jp_ascii += c;
  }
  for (int k = 0; k < kEncodingCount; ++k) {
    const Encoding encoding = encoding_at(k);
    SCOPED_TRACE(encoding_name(encoding));
    if (encoding == Encoding::kReplacement || encoding == Encoding::kUtf16Be ||
        encoding == Encoding::kUtf16Le)
      continue;
    const std::string& kept =
        encoding == Encoding::kIso2022Jp ? iso_2022_jp_ascii : ascii;
    EXPECT_EQ(decode(kept, encoding), kept);
    EXPECT_FALSE(decode_needs_icu(kept, encoding));
    std::string text;
    if (is_single_byte(encoding)) {
      decode_single_byte(kept, encoding, text);
      EXPECT_EQ(text, kept);
    } else if (is_multi_byte(encoding)) {
      decode_multi_byte(kept, encoding, text);
      EXPECT_EQ(text, kept);
    }
    // A byte above ASCII needs the tables.
    EXPECT_EQ(decode_needs_icu(kept + "\xA4", encoding),
              (is_single_byte(encoding) && encoding != Encoding::kIso8859_16) ||
                  is_multi_byte(encoding));
  }
  // ISO-2022-JP's escape sequences switch to tables of ICU's; SO and SI are
  // errors.
  EXPECT_TRUE(decode_needs_icu("\x1b$B$\"\x1b(B", Encoding::kIso2022Jp));
  EXPECT_EQ(decode("a\x0e", Encoding::kIso2022Jp), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace vandrel
