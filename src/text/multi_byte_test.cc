#include "text/multi_byte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "decode_case.h"
#include "fnv1a.h"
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
      // Where ICU's Big5-HKSCS has private-use code points: characters that
      // Unicode has added since, or pairs that the Standard leaves empty.
      {Encoding::kBig5, "\x88\x40\x88\xA9\xC8\x79", "\u31C0\u23DA\u31CF"},
      {Encoding::kBig5, "\x81\x40\x81\xA1", "\uFFFD@\uFFFD"},
      // Pairs that ICU's Big5-HKSCS lacks.
      {Encoding::kBig5, "\x87\xA4\xA3\xC0\xA3\xE0\xC6\xDE\xFE\xDD",
       "\u9F97\u2400\u2421\u3003\u7809"},

      {Encoding::kEucKr, "\xB0\xA1\xC7\xD1", "\uAC00\uD55C"},
      {Encoding::kEucKr, "\x81\x41\xC6\x52", "\uAC02\uD7A3"},
      // ICU has U+0080 and a private-use code point.
      {Encoding::kEucKr, "\x80\xFF", "\uFFFD\uFFFD"},
      // The user-defined rows, which ICU fills with private-use code points.
      {Encoding::kEucKr, "\xC9\xA1\xFE\xFE", "\uFFFD\uFFFD"},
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

// The pair of bytes of each pointer, as the decoders compute pointers.
std::string big5_pair(std::size_t pointer) {
  const std::size_t trail = pointer % 157;
  return {static_cast<char>(0x81 + pointer / 157),
          static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62))};
}

std::string euc_kr_pair(std::size_t pointer) {
  return {static_cast<char>(0x81 + pointer / 190),
          static_cast<char>(0x41 + pointer % 190)};
}

std::string jis0208_pair(std::size_t pointer) {
  return {static_cast<char>(0x21 + pointer / 94),
          static_cast<char>(0x21 + pointer % 94)};
}

// The code points of the UTF-8 `text`, which is well formed.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    points.push_back(point);
    i += std::max<std::size_t>(length, 1);
  }
  return points;
}

// Every pointer that the Big5, EUC-KR and ISO-2022-JP decoders compute, its
// pair decoded on its own. The pairs that decode to text are listed as
// "POINTER 0xCODE" lines, code points as the index files write them (two for
// Big5's four pairs of a letter and a mark); a pair that decodes to the
// Standard's error, U+FFFD and an ASCII second byte again where the decoder
// restores it, is left out; anything else is listed too and changes the
// listing. The listing must be the Standard's index: `entries` lines whose
// FNV-1a 64 digest is `digest`. Both were made from the Standard's index
// files with
//
//   fnv='import sys, functools; print("%016x" % functools.reduce(
//     lambda h, b: (h ^ b) * 0x100000001b3 % 2**64, sys.stdin.buffer.read(),
//     0xcbf29ce484222325))'
//   { awk '!/^#/ && NF {print $1, $2}' index-big5.txt
//     printf '%s\n' '1133 0x00CA 0x0304' '1135 0x00CA 0x030C'
//     printf '%s\n' '1164 0x00EA 0x0304' '1166 0x00EA 0x030C'
//   } | sort -n | python3 -c "$fnv"
//   awk '!/^#/ && NF {print $1, $2}' index-euc-kr.txt | python3 -c "$fnv"
//   awk '!/^#/ && NF && $1 < 8836 {print $1, $2}' index-jis0208.txt |
//     python3 -c "$fnv"
//
// and `wc -l` in place of python3 for the number of lines.
TEST(MultiByteTest, EveryPointerDecodesAsTheStandardsIndexHasIt) {
  const struct {
    Encoding encoding;
    std::string before_pairs;  // what puts the decoder into its pair mode
    std::size_t pointer_count;
    std::string (*pair_of)(std::size_t pointer);
    bool restores_ascii_trail;
    std::size_t entries;
    std::string digest;  // FNV-1a 64 in hexadecimal
  } indexes[] = {
      {Encoding::kBig5, "", 126 * 157, big5_pair, true, 18594,
       "0bdb9b21e7de2e9a"},
      {Encoding::kEucKr, "", 126 * 190, euc_kr_pair, true, 17048,
       "031869c12577f8a5"},
      {Encoding::kIso2022Jp, "\x1B$B", 94 * 94, jis0208_pair, false, 7336,
       "f94bea2e86614ed8"},
  };
  for (const auto& index : indexes) {
    std::size_t entries = 0;
    sim::Fnv1a64 digest;
    for (std::size_t pointer = 0; pointer < index.pointer_count; ++pointer) {
      const std::string pair = index.pair_of(pointer);
      const std::string text =
          decode(index.before_pairs + pair, index.encoding);
      std::string error = "\uFFFD";
      if (index.restores_ascii_trail &&
          static_cast<unsigned char>(pair[1]) < 0x80)
        error += pair[1];
      if (text == error) continue;
      std::string line = std::to_string(pointer);
      for (const char32_t point : code_points(text)) {
        char code[16];
        std::snprintf(code, sizeof code, " 0x%04X",
                      static_cast<unsigned>(point));
        line += code;
      }
      digest.update(line + "\n");
      ++entries;
    }
    EXPECT_EQ(entries, index.entries) << encoding_name(index.encoding);
    EXPECT_EQ(digest.hex(), index.digest) << encoding_name(index.encoding);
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
