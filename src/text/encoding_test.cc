// The labels of the encodings: every name and label, matched as the
// Standard matches them.
#include "text/encoding.h"

#include <gtest/gtest.h>

#include "base/ascii.h"
#include "decode_case.h"

namespace vandrel {
namespace {

// Valid for k from 0 to kEncodingCount - 1, the range the loop below runs through.
Encoding encoding_at(int k) { return static_cast<Encoding>(k); }

// A round trip through both tables: index to name, name to label, label back to the encoding. It
// guards the order of the names, which the compiler cannot check. If "GBK" and "Big5" changed
// places, kGbk would come back as kBig5; a missing name would be empty and find no encoding.
TEST(GetEncodingTest, EveryNameLowerCasedIsALabel) {
  for (int k = 0; k < kEncodingCount; ++k) {
    const Encoding encoding = encoding_at(k);
    EXPECT_EQ(get_encoding(ascii_lower(encoding_name(encoding))), encoding)
        << encoding_name(encoding);
  }
}

// Comparing names rather than enumerators covers encoding_name too, and shows where a label leads
// to an encoding of another name: "ascii" and "iso-8859-1" both give windows-1252.
TEST(GetEncodingTest, LabelsMatchWithoutAsciiCaseAndSurroundingWhitespace) {
  const struct {
    std::string_view label;
    std::string_view name;
  } cases[] = {
      {"utf-8", "UTF-8"},
      {" \t\n\f\rUTF8\r\n", "UTF-8"},
      {"Unicode-1-1-UTF-8", "UTF-8"},
      {"866", "IBM866"},
      {"CP866", "IBM866"},
      {"L2", "ISO-8859-2"},
      {"iso_8859-2:1987", "ISO-8859-2"},
      {"latin3", "ISO-8859-3"},
      {"ISO-IR-110", "ISO-8859-4"},
      {"cyrillic", "ISO-8859-5"},
      {"ASMO-708", "ISO-8859-6"},
      {"iso-8859-6-i", "ISO-8859-6"},
      {"sun_eu_greek", "ISO-8859-7"},
      {"visual", "ISO-8859-8"},
      {"logical", "ISO-8859-8-I"},
      {"csISO88598I", "ISO-8859-8-I"},
      {"l6", "ISO-8859-10"},
      {"iso885913", "ISO-8859-13"},
      {"ISO8859-14", "ISO-8859-14"},
      {"l9", "ISO-8859-15"},
      {"Iso-8859-16", "ISO-8859-16"},
      {"koi", "KOI8-R"},
      {"koi8_r", "KOI8-R"},
      {"KOI8-RU", "KOI8-U"},
      {"x-mac-roman", "macintosh"},
      {"TIS-620", "windows-874"},
      {"iso-8859-11", "windows-874"},
      {"x-cp1250", "windows-1250"},
      {"cp1251", "windows-1251"},
      {"ascii", "windows-1252"},
      {"US-ASCII", "windows-1252"},
      {"iso-8859-1", "windows-1252"},
      {"Latin1", "windows-1252"},
      {"ANSI_X3.4-1968", "windows-1252"},
      {"x-cp1253", "windows-1253"},
      {"iso-8859-9", "windows-1254"},
      {"cp1255", "windows-1255"},
      {"windows-1256", "windows-1256"},
      {"X-CP1257", "windows-1257"},
      {"cp1258", "windows-1258"},
      {"x-mac-ukrainian", "x-mac-cyrillic"},
      {"GB2312", "GBK"},
      {"chinese", "GBK"},
      {"x-gbk", "GBK"},
      {"GB18030", "gb18030"},
      {"big5-hkscs", "Big5"},
      {"x-x-big5", "Big5"},
      {"csEUCPkdFmtJapanese", "EUC-JP"},
      {"x-euc-jp", "EUC-JP"},
      {"csISO2022JP", "ISO-2022-JP"},
      {"ms932", "Shift_JIS"},
      {"Windows-31J", "Shift_JIS"},
      {"sjis", "Shift_JIS"},
      {"ks_c_5601-1987", "EUC-KR"},
      {"windows-949", "EUC-KR"},
      {"hz-gb-2312", "replacement"},
      {" iso-2022-cn-ext ", "replacement"},
      {"ISO-2022-KR", "replacement"},
      {"replacement", "replacement"},
      {"unicodeFFFE", "UTF-16BE"},
      {"utf-16be", "UTF-16BE"},
      {"utf-16", "UTF-16LE"},
      {"UCS-2", "UTF-16LE"},
      {"unicode", "UTF-16LE"},
      {"x-user-defined", "x-user-defined"},
  };
  for (const auto& c : cases) {
    const auto encoding = get_encoding(c.label);
    // ASSERT rather than EXPECT, because the next line dereferences the optional. A label that is
    // not found therefore ends the test, and the rows after it are not tried.
    ASSERT_TRUE(encoding.has_value()) << c.label;
    EXPECT_EQ(encoding_name(*encoding), c.name) << c.label;
  }
}

// Mostly near misses, each a small step from a real label, so that a looser comparison, trimming
// too much or accepting a prefix would show up here.
TEST(GetEncodingTest, UnknownLabelsAreNoEncoding) {
  // The label with an explicit length of 6 holds a NUL after "utf-8". Built from the literal
  // alone, the view would end before the NUL and be a valid label.
  const std::string_view labels[] = {
      "",
      " \t",
      "utf-7",
      "utf-32",
      "utf 8",
      "utf_8",
      "utf-8\v",        // vertical tab is not ASCII whitespace
      "\xC2\xA0utf-8",  // nor is a no-break space
      std::string_view("utf-8\0", 6),
      "\xE2\x84\xAAoi8-r",  // KELVIN SIGN is no ASCII "k"
      "latin-1",
      "iso-8859-1x",
      "big5hkscs",
      "x-sjis ;",
      "\"utf-8\"",
  };
  // The message goes through hex because some labels contain a NUL, whitespace or non-ASCII bytes
  // that would be hard to tell apart in plain output.
  for (const std::string_view label : labels)
    EXPECT_FALSE(get_encoding(label).has_value()) << hex(label);
}

}  // namespace
}  // namespace vandrel
