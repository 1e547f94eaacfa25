// GBK, gb18030, EUC-JP and Shift_JIS go through ICU's converters. ICU
// reports where each malformed sequence starts; how many bytes the error
// spans is decided here from the byte structure of the Standard's decoder,
// which ICU does not share: ICU ends an error before a byte that cannot follow
// the lead byte (the Standard takes any non-ASCII byte into the error) and
// takes an unmapped pair whole (the Standard decodes an ASCII second byte
// again on its own). Where ICU's mapping differs from the Standard's index in a
// way that its output alone shows (a code point that only those bytes give),
// the output is corrected afterwards. Big5 and EUC-KR, whose ICU tables differ
// in more places, are the Standard's decoder over the index of
// multi_byte_index.h, and ISO-2022-JP is its own state machine.
#include "text/multi_byte.h"

#include <optional>

#include "base/utf8.h"
#include "text/icu_converter.h"
#include "text/iso_2022_jp.h"
#include "text/multi_byte_index.h"

namespace vandrel {
namespace {

bool is_ascii(unsigned char byte) { return byte < 0x80; }

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

unsigned char byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

// The error length of the Standard's double-byte decoders: a lead byte and the
// byte after it form one error unless that byte is ASCII (or missing), in which
// case the lead byte alone is the error.
std::size_t double_byte_error_length(std::string_view rest,
                                     bool (*is_lead)(unsigned char)) {
  if (!is_lead(byte_at(rest, 0)) || rest.size() < 2 ||
      is_ascii(byte_at(rest, 1)))
    return 1;
  return 2;
}

bool is_shift_jis_lead(unsigned char byte) {
  return in_range(byte, 0x81, 0x9F) || in_range(byte, 0xE0, 0xFC);
}

bool is_euc_lead(unsigned char byte) { return in_range(byte, 0x81, 0xFE); }

Recovery recover_shift_jis(const MalformedInput& malformed) {
  // The Standard decodes byte 0x80 as U+0080; ICU rejects it.
  if (byte_at(malformed.rest, 0) == 0x80) return {1, U'\u0080'};
  return {double_byte_error_length(malformed.rest, is_shift_jis_lead)};
}

// gb18030 also has four-byte sequences: lead, digit, lead-range byte, digit.
// When one breaks off, only its first byte is the error and the rest is decoded
// again; a complete one without a code point is one error.
Recovery recover_gb18030(const MalformedInput& malformed) {
  const std::string_view rest = malformed.rest;
  const unsigned char first = byte_at(rest, 0);
  // The Standard decodes byte 0x80 as U+20AC; ICU rejects it.
  if (first == 0x80) return {1, U'\u20AC'};
  if (!is_euc_lead(first) || rest.size() < 2) return {1};
  if (!in_range(byte_at(rest, 1), 0x30, 0x39))
    return {double_byte_error_length(rest, is_euc_lead)};
  if (rest.size() < 3) return {2};
  if (!is_euc_lead(byte_at(rest, 2))) return {1};
  if (rest.size() < 4) return {3};
  return {in_range(byte_at(rest, 3), 0x30, 0x39) ? 4u : 1u};
}

// EUC-JP's 0x8F starts a three-byte JIS X 0212 sequence when a byte from 0xA1
// to 0xFE follows; the third byte then decides as a second byte does.
Recovery recover_euc_jp(const MalformedInput& malformed) {
  const std::string_view rest = malformed.rest;
  const unsigned char first = byte_at(rest, 0);
  const bool is_lead =
      first == 0x8E || first == 0x8F || in_range(first, 0xA1, 0xFE);
  if (!is_lead || rest.size() < 2 || is_ascii(byte_at(rest, 1))) return {1};
  if (first != 0x8F || !in_range(byte_at(rest, 1), 0xA1, 0xFE)) return {2};
  if (rest.size() < 3 || is_ascii(byte_at(rest, 2))) return {2};
  return {3};
}

// The pointer of a Big5 pair, or std::nullopt for a trail byte outside the
// two ranges that Big5 uses.
std::optional<std::size_t> big5_pointer(unsigned char lead,
                                        unsigned char trail) {
  if (!in_range(trail, 0x40, 0x7E) && !in_range(trail, 0xA1, 0xFE))
    return std::nullopt;
  const unsigned offset = trail < 0x7F ? 0x40 : 0x62;
  return (lead - 0x81u) * 157 + (trail - offset);
}

std::optional<std::size_t> euc_kr_pointer(unsigned char lead,
                                          unsigned char trail) {
  if (!in_range(trail, 0x41, 0xFE)) return std::nullopt;
  return (lead - 0x81u) * 190 + (trail - 0x41u);
}

// Four Big5 pairs decode to a letter and a combining mark, which no index
// entry can hold; returns them as UTF-8, or an empty view for other pointers.
std::string_view big5_letter_and_mark(std::size_t pointer) {
  switch (pointer) {
    case 1133:
      return "\u00CA\u0304";
    case 1135:
      return "\u00CA\u030C";
    case 1164:
      return "\u00EA\u0304";
    case 1166:
      return "\u00EA\u030C";
    default:
      return {};
  }
}

// Big5 and EUC-KR: a lead byte from 0x81 to 0xFE and the byte after it give a
// pointer into the encoding's index. A pair without a code point is one
// error, and its second byte, if ASCII, is decoded again on its own.
void decode_big5_or_euc_kr(std::string_view bytes, Encoding encoding,
                           std::string& text) {
  const bool big5 = encoding == Encoding::kBig5;
  const MultiByteIndex& index = multi_byte_index(
      big5 ? MultiByteIndexName::kBig5 : MultiByteIndexName::kEucKr);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char lead = byte_at(bytes, i);
    if (is_ascii(lead)) {
      text += bytes[i];
      continue;
    }
    if (!is_euc_lead(lead) || i + 1 == bytes.size()) {
      append_utf8(kReplacementCharacter, text);
      continue;
    }
    const unsigned char trail = byte_at(bytes, i + 1);
    const std::optional<std::size_t> pointer =
        big5 ? big5_pointer(lead, trail) : euc_kr_pointer(lead, trail);
    if (pointer && big5 && !big5_letter_and_mark(*pointer).empty()) {
      text += big5_letter_and_mark(*pointer);
      ++i;
      continue;
    }
    const char32_t code_point = pointer ? index[*pointer] : kNoCodePoint;
    if (code_point != kNoCodePoint) {
      append_utf8(code_point, text);
      ++i;
      continue;
    }
    append_utf8(kReplacementCharacter, text);
    if (!is_ascii(trail)) ++i;
  }
}

struct MultiByteDecoder {
  const char* icu_name;
  RecoveryRule recovery;
};

MultiByteDecoder decoder_for(Encoding encoding) {
  switch (encoding) {
    case Encoding::kGbk:  // GBK's decoder is gb18030's
    case Encoding::kGb18030:
      return {"gb18030", recover_gb18030};
    case Encoding::kEucJp:
      return {"euc-jp-2007", recover_euc_jp};
    default:
      return {"Shift_JIS", recover_shift_jis};
  }
}

// ICU 72 has GB18030-2005's private-use code points for 18 pairs that the
// Standard's index maps as GB18030-2022 does; and the Standard has U+3000 for
// 0xA3 0xA0, for deployed content.
std::u16string_view gb18030_2022_units(char16_t unit) {
  switch (unit) {
    case u'\uE5E5':  // 0xA3 0xA0
      return u"\u3000";
    case u'\uE78D':  // 0xA6 0xD9
      return u"\uFE10";
    case u'\uE78E':  // 0xA6 0xDA
      return u"\uFE12";
    case u'\uE78F':  // 0xA6 0xDB
      return u"\uFE11";
    case u'\uE790':  // 0xA6 0xDC, and so on to 0xA6 0xDF
      return u"\uFE13";
    case u'\uE791':
      return u"\uFE14";
    case u'\uE792':
      return u"\uFE15";
    case u'\uE793':
      return u"\uFE16";
    case u'\uE794':  // 0xA6 0xEC
      return u"\uFE17";
    case u'\uE795':  // 0xA6 0xED
      return u"\uFE18";
    case u'\uE796':  // 0xA6 0xF3
      return u"\uFE19";
    case u'\uE81E':  // 0xFE 0x59
      return u"\u9FB4";
    case u'\uE826':  // 0xFE 0x61
      return u"\u9FB5";
    case u'\uE82B':  // 0xFE 0x66
      return u"\u9FB6";
    case u'\uE82C':  // 0xFE 0x67
      return u"\u9FB7";
    case u'\uE832':  // 0xFE 0x6D
      return u"\u9FB8";
    case u'\uE843':  // 0xFE 0x7E
      return u"\u9FB9";
    case u'\uE854':  // 0xFE 0x90
      return u"\u9FBA";
    case u'\uE864':  // 0xFE 0xA0
      return u"\u9FBB";
    default:
      return {};
  }
}

// Code points that ICU decodes from bytes that the Standard decodes otherwise,
// each of which comes from only those bytes; returns what the Standard has, or
// an empty view for a code point that stays.
std::u16string_view standard_units(Encoding encoding, char16_t unit) {
  switch (encoding) {
    case Encoding::kGbk:
    case Encoding::kGb18030:
      return gb18030_2022_units(unit);
    case Encoding::kEucJp:
      // Lone bytes 0x80 to 0x9F and the pairs 0x8E 0xE0 to 0x8E 0xE2, which
      // the Standard's EUC-JP does not have.
      if ((unit >= u'\u0080' && unit <= u'\u009F') || unit == u'\u00A2' ||
          unit == u'\u00A3' || unit == u'\u00AC')
        return u"\uFFFD";
      return {};
    case Encoding::kShiftJis:
      // ICU's converter permutes bytes 0x1A, 0x1C and 0x7F, as IBM code pages
      // do; the Standard decodes every ASCII byte as itself.
      switch (unit) {
        case u'\u001C':
          return u"\u001A";
        case u'\u007F':
          return u"\u001C";
        case u'\u001A':
          return u"\u007F";
        default:
          return {};
      }
    default:
      return {};
  }
}

std::u16string to_standard(Encoding encoding, std::u16string units) {
  std::u16string adjusted;
  adjusted.reserve(units.size());
  for (const char16_t unit : units) {
    const std::u16string_view replacement = standard_units(encoding, unit);
    if (replacement.empty())
      adjusted += unit;
    else
      adjusted += replacement;
  }
  return adjusted;
}

}  // namespace

bool is_multi_byte(Encoding encoding) {
  const int value = static_cast<int>(encoding);
  return value >= static_cast<int>(Encoding::kGbk) &&
         value <= static_cast<int>(Encoding::kEucKr);
}

void decode_multi_byte(std::string_view bytes, Encoding encoding,
                       std::string& text) {
  if (encoding == Encoding::kBig5 || encoding == Encoding::kEucKr)
    return decode_big5_or_euc_kr(bytes, encoding, text);
  if (encoding == Encoding::kIso2022Jp) return decode_iso_2022_jp(bytes, text);
  const MultiByteDecoder decoder = decoder_for(encoding);
  auto converter = IcuConverter::open(decoder.icu_name);
  if (!converter) {
    for (const char c : bytes) {
      if (is_ascii(static_cast<unsigned char>(c)))
        text += c;
      else
        append_utf8(kReplacementCharacter, text);
    }
    return;
  }
  append_utf16(
      to_standard(encoding, converter->decode(bytes, decoder.recovery)), text);
}

}  // namespace vandrel
