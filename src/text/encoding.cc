// The table of labels, BOM sniffing, and the decoders that are short enough to
// write out: UTF-8 (for valid input), UTF-16BE/LE, replacement and
// x-user-defined. Valid UTF-8, the printer's normal reply, is copied without
// touching ICU; ICU decodes only malformed UTF-8 and the legacy encodings.
#include "text/encoding.h"

#include <array>

#include "base/utf8.h"
#include "text/icu_converter.h"
#include "text/multi_byte.h"
#include "text/single_byte.h"

namespace vandrel {
namespace {

// One row of the table that get_encoding searches. The label has to be in lower case, because only
// the caller's text is lowered before the comparison: a row spelled "UTF-8" would never match.
// Several rows may lead to the same encoding.
struct Label {
  // Views a string literal, which lives as long as the program, so the table owns nothing.
  std::string_view label;
  Encoding encoding;
};

// Every label of every encoding, as the Standard lists them.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", Encoding::kUtf8},
    {"unicode11utf8", Encoding::kUtf8},
    {"unicode20utf8", Encoding::kUtf8},
    {"utf-8", Encoding::kUtf8},
    {"utf8", Encoding::kUtf8},
    {"x-unicode20utf8", Encoding::kUtf8},
    {"866", Encoding::kIbm866},
    {"cp866", Encoding::kIbm866},
    {"csibm866", Encoding::kIbm866},
    {"ibm866", Encoding::kIbm866},
    {"csisolatin2", Encoding::kIso8859_2},
    {"iso-8859-2", Encoding::kIso8859_2},
    {"iso-ir-101", Encoding::kIso8859_2},
    {"iso8859-2", Encoding::kIso8859_2},
    {"iso88592", Encoding::kIso8859_2},
    {"iso_8859-2", Encoding::kIso8859_2},
    {"iso_8859-2:1987", Encoding::kIso8859_2},
    {"l2", Encoding::kIso8859_2},
    {"latin2", Encoding::kIso8859_2},
    {"csisolatin3", Encoding::kIso8859_3},
    {"iso-8859-3", Encoding::kIso8859_3},
    {"iso-ir-109", Encoding::kIso8859_3},
    {"iso8859-3", Encoding::kIso8859_3},
    {"iso88593", Encoding::kIso8859_3},
    {"iso_8859-3", Encoding::kIso8859_3},
    {"iso_8859-3:1988", Encoding::kIso8859_3},
    {"l3", Encoding::kIso8859_3},
    {"latin3", Encoding::kIso8859_3},
    {"csisolatin4", Encoding::kIso8859_4},
    {"iso-8859-4", Encoding::kIso8859_4},
    {"iso-ir-110", Encoding::kIso8859_4},
    {"iso8859-4", Encoding::kIso8859_4},
    {"iso88594", Encoding::kIso8859_4},
    {"iso_8859-4", Encoding::kIso8859_4},
    {"iso_8859-4:1988", Encoding::kIso8859_4},
    {"l4", Encoding::kIso8859_4},
    {"latin4", Encoding::kIso8859_4},
    {"csisolatincyrillic", Encoding::kIso8859_5},
    {"cyrillic", Encoding::kIso8859_5},
    {"iso-8859-5", Encoding::kIso8859_5},
    {"iso-ir-144", Encoding::kIso8859_5},
    {"iso8859-5", Encoding::kIso8859_5},
    {"iso88595", Encoding::kIso8859_5},
    {"iso_8859-5", Encoding::kIso8859_5},
    {"iso_8859-5:1988", Encoding::kIso8859_5},
    {"arabic", Encoding::kIso8859_6},
    {"asmo-708", Encoding::kIso8859_6},
    {"csiso88596e", Encoding::kIso8859_6},
    {"csiso88596i", Encoding::kIso8859_6},
    {"csisolatinarabic", Encoding::kIso8859_6},
    {"ecma-114", Encoding::kIso8859_6},
    {"iso-8859-6", Encoding::kIso8859_6},
    {"iso-8859-6-e", Encoding::kIso8859_6},
    {"iso-8859-6-i", Encoding::kIso8859_6},
    {"iso-ir-127", Encoding::kIso8859_6},
    {"iso8859-6", Encoding::kIso8859_6},
    {"iso88596", Encoding::kIso8859_6},
    {"iso_8859-6", Encoding::kIso8859_6},
    {"iso_8859-6:1987", Encoding::kIso8859_6},
    {"csisolatingreek", Encoding::kIso8859_7},
    {"ecma-118", Encoding::kIso8859_7},
    {"elot_928", Encoding::kIso8859_7},
    {"greek", Encoding::kIso8859_7},
    {"greek8", Encoding::kIso8859_7},
    {"iso-8859-7", Encoding::kIso8859_7},
    {"iso-ir-126", Encoding::kIso8859_7},
    {"iso8859-7", Encoding::kIso8859_7},
    {"iso88597", Encoding::kIso8859_7},
    {"iso_8859-7", Encoding::kIso8859_7},
    {"iso_8859-7:1987", Encoding::kIso8859_7},
    {"sun_eu_greek", Encoding::kIso8859_7},
    {"csiso88598e", Encoding::kIso8859_8},
    {"csisolatinhebrew", Encoding::kIso8859_8},
    {"hebrew", Encoding::kIso8859_8},
    {"iso-8859-8", Encoding::kIso8859_8},
    {"iso-8859-8-e", Encoding::kIso8859_8},
    {"iso-ir-138", Encoding::kIso8859_8},
    {"iso8859-8", Encoding::kIso8859_8},
    {"iso88598", Encoding::kIso8859_8},
    {"iso_8859-8", Encoding::kIso8859_8},
    {"iso_8859-8:1988", Encoding::kIso8859_8},
    {"visual", Encoding::kIso8859_8},
    {"csiso88598i", Encoding::kIso8859_8I},
    {"iso-8859-8-i", Encoding::kIso8859_8I},
    {"logical", Encoding::kIso8859_8I},
    {"csisolatin6", Encoding::kIso8859_10},
    {"iso-8859-10", Encoding::kIso8859_10},
    {"iso-ir-157", Encoding::kIso8859_10},
    {"iso8859-10", Encoding::kIso8859_10},
    {"iso885910", Encoding::kIso8859_10},
    {"l6", Encoding::kIso8859_10},
    {"latin6", Encoding::kIso8859_10},
    {"iso-8859-13", Encoding::kIso8859_13},
    {"iso8859-13", Encoding::kIso8859_13},
    {"iso885913", Encoding::kIso8859_13},
    {"iso-8859-14", Encoding::kIso8859_14},
    {"iso8859-14", Encoding::kIso8859_14},
    {"iso885914", Encoding::kIso8859_14},
    {"csisolatin9", Encoding::kIso8859_15},
    {"iso-8859-15", Encoding::kIso8859_15},
    {"iso8859-15", Encoding::kIso8859_15},
    {"iso885915", Encoding::kIso8859_15},
    {"iso_8859-15", Encoding::kIso8859_15},
    {"l9", Encoding::kIso8859_15},
    {"iso-8859-16", Encoding::kIso8859_16},
    {"cskoi8r", Encoding::kKoi8R},
    {"koi", Encoding::kKoi8R},
    {"koi8", Encoding::kKoi8R},
    {"koi8-r", Encoding::kKoi8R},
    {"koi8_r", Encoding::kKoi8R},
    {"koi8-ru", Encoding::kKoi8U},
    {"koi8-u", Encoding::kKoi8U},
    {"csmacintosh", Encoding::kMacintosh},
    {"mac", Encoding::kMacintosh},
    {"macintosh", Encoding::kMacintosh},
    {"x-mac-roman", Encoding::kMacintosh},
    {"dos-874", Encoding::kWindows874},
    {"iso-8859-11", Encoding::kWindows874},
    {"iso8859-11", Encoding::kWindows874},
    {"iso885911", Encoding::kWindows874},
    {"tis-620", Encoding::kWindows874},
    {"windows-874", Encoding::kWindows874},
    {"cp1250", Encoding::kWindows1250},
    {"windows-1250", Encoding::kWindows1250},
    {"x-cp1250", Encoding::kWindows1250},
    {"cp1251", Encoding::kWindows1251},
    {"windows-1251", Encoding::kWindows1251},
    {"x-cp1251", Encoding::kWindows1251},
    {"ansi_x3.4-1968", Encoding::kWindows1252},
    {"ascii", Encoding::kWindows1252},
    {"cp1252", Encoding::kWindows1252},
    {"cp819", Encoding::kWindows1252},
    {"csisolatin1", Encoding::kWindows1252},
    {"ibm819", Encoding::kWindows1252},
    {"iso-8859-1", Encoding::kWindows1252},
    {"iso-ir-100", Encoding::kWindows1252},
    {"iso8859-1", Encoding::kWindows1252},
    {"iso88591", Encoding::kWindows1252},
    {"iso_8859-1", Encoding::kWindows1252},
    {"iso_8859-1:1987", Encoding::kWindows1252},
    {"l1", Encoding::kWindows1252},
    {"latin1", Encoding::kWindows1252},
    {"us-ascii", Encoding::kWindows1252},
    {"windows-1252", Encoding::kWindows1252},
    {"x-cp1252", Encoding::kWindows1252},
    {"cp1253", Encoding::kWindows1253},
    {"windows-1253", Encoding::kWindows1253},
    {"x-cp1253", Encoding::kWindows1253},
    {"cp1254", Encoding::kWindows1254},
    {"csisolatin5", Encoding::kWindows1254},
    {"iso-8859-9", Encoding::kWindows1254},
    {"iso-ir-148", Encoding::kWindows1254},
    {"iso8859-9", Encoding::kWindows1254},
    {"iso88599", Encoding::kWindows1254},
    {"iso_8859-9", Encoding::kWindows1254},
    {"iso_8859-9:1989", Encoding::kWindows1254},
    {"l5", Encoding::kWindows1254},
    {"latin5", Encoding::kWindows1254},
    {"windows-1254", Encoding::kWindows1254},
    {"x-cp1254", Encoding::kWindows1254},
    {"cp1255", Encoding::kWindows1255},
    {"windows-1255", Encoding::kWindows1255},
    {"x-cp1255", Encoding::kWindows1255},
    {"cp1256", Encoding::kWindows1256},
    {"windows-1256", Encoding::kWindows1256},
    {"x-cp1256", Encoding::kWindows1256},
    {"cp1257", Encoding::kWindows1257},
    {"windows-1257", Encoding::kWindows1257},
    {"x-cp1257", Encoding::kWindows1257},
    {"cp1258", Encoding::kWindows1258},
    {"windows-1258", Encoding::kWindows1258},
    {"x-cp1258", Encoding::kWindows1258},
    {"x-mac-cyrillic", Encoding::kXMacCyrillic},
    {"x-mac-ukrainian", Encoding::kXMacCyrillic},
    {"chinese", Encoding::kGbk},
    {"csgb2312", Encoding::kGbk},
    {"csiso58gb231280", Encoding::kGbk},
    {"gb2312", Encoding::kGbk},
    {"gb_2312", Encoding::kGbk},
    {"gb_2312-80", Encoding::kGbk},
    {"gbk", Encoding::kGbk},
    {"iso-ir-58", Encoding::kGbk},
    {"x-gbk", Encoding::kGbk},
    {"gb18030", Encoding::kGb18030},
    {"big5", Encoding::kBig5},
    {"big5-hkscs", Encoding::kBig5},
    {"cn-big5", Encoding::kBig5},
    {"csbig5", Encoding::kBig5},
    {"x-x-big5", Encoding::kBig5},
    {"cseucpkdfmtjapanese", Encoding::kEucJp},
    {"euc-jp", Encoding::kEucJp},
    {"x-euc-jp", Encoding::kEucJp},
    {"csiso2022jp", Encoding::kIso2022Jp},
    {"iso-2022-jp", Encoding::kIso2022Jp},
    {"csshiftjis", Encoding::kShiftJis},
    {"ms932", Encoding::kShiftJis},
    {"ms_kanji", Encoding::kShiftJis},
    {"shift-jis", Encoding::kShiftJis},
    {"shift_jis", Encoding::kShiftJis},
    {"sjis", Encoding::kShiftJis},
    {"windows-31j", Encoding::kShiftJis},
    {"x-sjis", Encoding::kShiftJis},
    {"cseuckr", Encoding::kEucKr},
    {"csksc56011987", Encoding::kEucKr},
    {"euc-kr", Encoding::kEucKr},
    {"iso-ir-149", Encoding::kEucKr},
    {"korean", Encoding::kEucKr},
    {"ks_c_5601-1987", Encoding::kEucKr},
    {"ks_c_5601-1989", Encoding::kEucKr},
    {"ksc5601", Encoding::kEucKr},
    {"ksc_5601", Encoding::kEucKr},
    {"windows-949", Encoding::kEucKr},
    {"csiso2022kr", Encoding::kReplacement},
    {"hz-gb-2312", Encoding::kReplacement},
    {"iso-2022-cn", Encoding::kReplacement},
    {"iso-2022-cn-ext", Encoding::kReplacement},
    {"iso-2022-kr", Encoding::kReplacement},
    {"replacement", Encoding::kReplacement},
    {"unicodefffe", Encoding::kUtf16Be},
    {"utf-16be", Encoding::kUtf16Be},
    {"csunicode", Encoding::kUtf16Le},
    {"iso-10646-ucs-2", Encoding::kUtf16Le},
    {"ucs-2", Encoding::kUtf16Le},
    {"unicode", Encoding::kUtf16Le},
    {"unicodefeff", Encoding::kUtf16Le},
    {"utf-16", Encoding::kUtf16Le},
    {"utf-16le", Encoding::kUtf16Le},
    {"x-user-defined", Encoding::kXUserDefined},
};

// Indexed by the enumerator's value, so the order must be that of Encoding: kShiftJis is 34 and
// finds "Shift_JIS" at index 34. A name too many does not compile, but one too few leaves an empty
// name at the end without a diagnostic, and two swapped names go unnoticed by the compiler.
constexpr std::array<std::string_view, kEncodingCount> kNames = {
    "UTF-8",          "IBM866",       "ISO-8859-2",   "ISO-8859-3",
    "ISO-8859-4",     "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",
    "ISO-8859-8",     "ISO-8859-8-I", "ISO-8859-10",  "ISO-8859-13",
    "ISO-8859-14",    "ISO-8859-15",  "ISO-8859-16",  "KOI8-R",
    "KOI8-U",         "macintosh",    "windows-874",  "windows-1250",
    "windows-1251",   "windows-1252", "windows-1253", "windows-1254",
    "windows-1255",   "windows-1256", "windows-1257", "windows-1258",
    "x-mac-cyrillic", "GBK",          "gb18030",      "Big5",
    "EUC-JP",         "ISO-2022-JP",  "Shift_JIS",    "EUC-KR",
    "replacement",    "UTF-16BE",     "UTF-16LE",     "x-user-defined",
};

// Vertical tab is left out, which is where this differs from std::isspace; "utf-8\v" therefore
// keeps its last character and matches no label. The locale plays no part either.
bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Changes A to Z only and returns any other byte as it is. Bytes of a multi-byte character are
// thus never folded into a letter: KELVIN SIGN does not become "k", so it cannot stand in for the
// first letter of "koi8-r".
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is lowered. An upper-case letter in `lower_case` would make the comparison fail for
// every input.
bool equals_ignoring_ascii_case(std::string_view text,
                                std::string_view lower_case) {
  // Comparing the sizes first keeps the index valid in both views and stops a prefix from
  // matching: "iso-8859-1" must not be taken for "iso-8859-15".
  if (text.size() != lower_case.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ascii_lower(text[i]) != lower_case[i]) return false;
  return true;
}

// Works in two parts: the longest valid prefix is copied as it stands, and only what follows it
// goes through ICU. For "ok" C3 A9 C3 the prefix is 4 bytes, and the last C3 alone is left for the
// converter, which makes it one U+FFFD.
void decode_utf8(std::string_view bytes, std::string& text) {
  const std::size_t valid = valid_utf8_prefix(bytes);
  text.append(bytes.substr(0, valid));
  // Well-formed input, empty input included, ends here, before a converter is opened.
  if (valid == bytes.size()) return;
  // ICU's UTF-8 converter gives one error per maximal subpart of an
  // ill-formed sequence, as the Standard's decoder does.
  auto converter = IcuConverter::open("UTF-8");
  // Without a converter the valid prefix already in `text` stays, and the whole rest becomes a
  // single U+FFFD, however long it is. The caller gets a result in this case too.
  if (!converter) {
    append_utf8(kReplacementCharacter, text);
    return;
  }
  // The rest starts where the valid prefix ends, which is a character boundary, so a fresh
  // converter can begin there without knowing the bytes before it. Its result is UTF-16 and has to
  // be converted once more.
  append_utf16(converter->decode(bytes.substr(valid), recover_as_icu_found),
               text);
}

// The Standard's shared UTF-16 decoder. An unpaired lead surrogate is one error
// and the unit after it is decoded on its own; one error covers whatever is
// left over at the end (a lead surrogate, an odd last byte, or both).
void decode_utf16(std::string_view bytes, bool big_endian, std::string& text) {
  // The step through unsigned char matters where char is signed: D8 would otherwise widen to FFD8,
  // and its upper bits would spoil the unit put together below.
  const auto byte = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  };
  // Holds a lead surrogate whose partner has not been read yet. Zero means none, which is
  // unambiguous because 0 lies outside D800 to DBFF.
  char16_t lead_surrogate = 0;
  // Declared outside the loop because the check for an odd last byte after it needs the final
  // value.
  std::size_t i = 0;
  // Written as i + 1 < size rather than i < size - 1, which would wrap around for empty input and
  // read past its end.
  for (; i + 1 < bytes.size(); i += 2) {
    // The bytes 3D D8 make D83D in little-endian order and 3DD8 in big-endian order. The shift is
    // done in int, hence the cast back to 16 bits.
    const char16_t unit =
        big_endian ? static_cast<char16_t>(byte(i) << 8 | byte(i + 1))
                   : static_cast<char16_t>(byte(i + 1) << 8 | byte(i));
    if (lead_surrogate != 0) {
      // The pending lead is cleared before the unit is looked at, since it is used up either way:
      // by a pair or by an error.
      const char16_t lead = lead_surrogate;
      lead_surrogate = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each surrogate carries ten bits of the code point above 0x10000. The ends of the range
        // show it: D800 DC00 gives 0x10000, and DBFF DFFF gives 0x10000 + 0xFFC00 + 0x3FF =
        // 0x10FFFF.
        append_utf8(0x10000 + ((char32_t{lead} - 0xD800) << 10) +
                        (char32_t{unit} - 0xDC00),
                    text);
        // The unit went into the pair. Without this jump it would be classed again below as an
        // unpaired trail and add a U+FFFD.
        continue;
      }
      // Only the lead is replaced here; control falls through so that the current unit is still
      // decoded. D800 0041 gives U+FFFD and then "A".
      append_utf8(kReplacementCharacter, text);
    }
    // A lead writes nothing yet, as the next unit decides whether it becomes a character or an
    // error. A trail that gets this far has no lead before it and is an error at once.
    if (unit >= 0xD800 && unit <= 0xDBFF)
      lead_surrogate = unit;
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
      append_utf8(kReplacementCharacter, text);
    else
      append_utf8(unit, text);
  }
  // After the loop i equals the size for an even length and is one less for an odd one, so the
  // second test finds a lone byte. Joining both tests with || is what makes two leftovers one
  // error.
  if (lead_surrogate != 0 || i < bytes.size())
    append_utf8(kReplacementCharacter, text);
}

// Every byte has a character, so this decoder reports no errors. ASCII stays, and 80 to FF move to
// U+F780 to U+F7FF, in the private use area: C1 becomes 0xF780 + 0xC1 - 0x80 = 0xF7C1.
void decode_x_user_defined(std::string_view bytes, std::string& text) {
  for (const char c : bytes) {
    // Where char is signed, bytes from 80 up are negative and would pass the test below as ASCII,
    // which would put raw bytes into the UTF-8 text.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      text += c;
    else
      append_utf8(0xF780 + byte - 0x80, text);
  }
}

}  // namespace

// Trims the view at both ends, then searches the table from top to bottom. Whitespace inside a
// label is not touched, so "utf 8" stays unknown. A label of nothing but whitespace is trimmed to
// an empty one, which equals no row.
std::optional<Encoding> get_encoding(std::string_view label) {
  // The test for emptiness has to come first: front() on an empty view is undefined, and this loop
  // can use up the whole label.
  while (!label.empty() && is_ascii_whitespace(label.front()))
    label.remove_prefix(1);
  while (!label.empty() && is_ascii_whitespace(label.back()))
    label.remove_suffix(1);
  // The first equal row wins, so a label listed twice with different encodings would silently get
  // the earlier one.
  for (const Label& entry : kLabels)
    if (equals_ignoring_ascii_case(label, entry.label)) return entry.encoding;
  return std::nullopt;
}

// The index is not checked, so `encoding` must be one of the enumerators; a value cast from an
// arbitrary integer could read outside the array. The returned view refers to a literal and stays
// valid.
std::string_view encoding_name(Encoding encoding) {
  return kNames[static_cast<std::size_t>(encoding)];
}

// Settles the encoding first and then lets one decoder append to `text`. FF FE 41 00 labelled
// UTF-8 is switched to UTF-16LE, loses two bytes and gives "A". Input shorter than a mark needs no
// check, as substr stops at the end and the comparison fails.
std::string decode(std::string_view bytes, Encoding encoding) {
  // BOM sniffing: the byte order mark outranks the label.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = Encoding::kUtf8;
    // The tests form one else-if chain, so at most one mark is dropped. A second one right after
    // it is decoded as text and comes out as U+FEFF.
    bytes.remove_prefix(3);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    encoding = Encoding::kUtf16Be;
    bytes.remove_prefix(2);
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    encoding = Encoding::kUtf16Le;
    bytes.remove_prefix(2);
  }

  std::string text;
  // Only a starting size, taken after the mark is gone. The text may outgrow it, as when the
  // single byte E9 of windows-1252 becomes two bytes of UTF-8.
  text.reserve(bytes.size());
  switch (encoding) {
    case Encoding::kUtf8:
      decode_utf8(bytes, text);
      break;
    case Encoding::kReplacement:
      // One error for the whole input, none for an empty one.
      if (!bytes.empty()) append_utf8(kReplacementCharacter, text);
      break;
    case Encoding::kUtf16Be:
      decode_utf16(bytes, /*big_endian=*/true, text);
      break;
    case Encoding::kUtf16Le:
      decode_utf16(bytes, /*big_endian=*/false, text);
      break;
    case Encoding::kXUserDefined:
      decode_x_user_defined(bytes, text);
      break;
    // Takes every encoding without a case above, the legacy ones. An enumerator added to Encoding
    // without its own case lands here as well, and goes to the multi-byte decoder unless
    // is_single_byte knows it.
    default:
      if (is_single_byte(encoding))
        decode_single_byte(bytes, encoding, text);
      else
        decode_multi_byte(bytes, encoding, text);
      break;
  }
  return text;
}

}  // namespace vandrel
