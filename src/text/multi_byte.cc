// ICU reports where each malformed sequence starts; how many bytes the error
// spans is decided here from the byte structure of the Standard's decoder,
// which ICU does not share: ICU ends an error before a byte that cannot follow
// the lead byte (the Standard takes any non-ASCII byte into the error) and
// takes an unmapped pair whole (the Standard decodes an ASCII second byte
// again on its own). Where ICU's mapping differs from the Standard's index in a
// way that its output alone shows (a code point that only those bytes give),
// the output is corrected afterwards.
#include "text/multi_byte.h"

#include "base/utf8.h"
#include "text/icu_converter.h"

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

Recovery recover_euc_kr_or_big5(const MalformedInput& malformed) {
  return {double_byte_error_length(malformed.rest, is_euc_lead)};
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

// A failed escape sequence is an error of its ESC byte alone: the bytes after
// it are decoded again in the current mode. ICU's "bad escape" is the
// Standard's error for an escape sequence right after another one, which does
// switch the mode; ICU has done so already. An escape sequence cut off by the
// end of the input stays one error: ICU's converter is left inside the escape
// sequence and cannot decode the rest again.
Recovery recover_iso_2022_jp(const MalformedInput& malformed) {
  using Kind = MalformedInput::Kind;
  if (byte_at(malformed.rest, 0) == 0x1B &&
      malformed.kind != Kind::kBadEscape && malformed.kind != Kind::kTruncated)
    return {1};
  return {malformed.length};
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
    case Encoding::kBig5:
      return {"Big5-HKSCS", recover_euc_kr_or_big5};
    case Encoding::kEucJp:
      return {"euc-jp-2007", recover_euc_jp};
    case Encoding::kIso2022Jp:
      return {"ISO-2022-JP", recover_iso_2022_jp};
    case Encoding::kShiftJis:
      return {"Shift_JIS", recover_shift_jis};
    default:  // EUC-KR is Windows code page 949
      return {"windows-949", recover_euc_kr_or_big5};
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
    case Encoding::kBig5:
      // Four pairs that the Standard decodes as two code points each, to avoid
      // ICU's private-use code points.
      switch (unit) {
        case u'\uF325':
          return u"\u00CA\u0304";
        case u'\uF327':
          return u"\u00CA\u030C";
        case u'\uF344':
          return u"\u00EA\u0304";
        case u'\uF346':
          return u"\u00EA\u030C";
        default:
          return {};
      }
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
    case Encoding::kEucKr:
      // Lone bytes 0x80 and 0xFF, which are neither ASCII nor lead bytes.
      if (unit == u'\u0080' || unit == u'\uF8F7') return u"\uFFFD";
      return {};
    default:
      return {};
  }
}

std::u16string to_standard(Encoding encoding, std::u16string units) {
  if (encoding == Encoding::kIso2022Jp) return units;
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
