// BOM sniffing, and the decoders that are short enough to write out: UTF-8,
// UTF-16BE/LE, replacement and x-user-defined. ICU decodes only the legacy
// encodings.
#include "text/decode.h"

#include "base/ascii.h"
#include "base/utf8.h"
#include "text/multi_byte.h"
#include "text/single_byte.h"

namespace vandrel {
namespace {

// The Standard's shared UTF-16 decoder. An unpaired lead surrogate is one error
// and the unit after it is decoded on its own; one error covers whatever is
// left over at the end (a lead surrogate, an odd last byte, or both).
void decode_utf16(std::string_view bytes, bool big_endian, std::string& text) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  };
  char16_t lead_surrogate = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit =
        big_endian ? static_cast<char16_t>(byte(i) << 8 | byte(i + 1))
                   : static_cast<char16_t>(byte(i + 1) << 8 | byte(i));
    if (lead_surrogate != 0) {
      const char16_t lead = lead_surrogate;
      lead_surrogate = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(0x10000 + ((char32_t{lead} - 0xD800) << 10) +
                        (char32_t{unit} - 0xDC00),
                    text);
        continue;
      }
      append_utf8(kReplacementCharacter, text);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
      lead_surrogate = unit;
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
      append_utf8(kReplacementCharacter, text);
    else
      append_utf8(unit, text);
  }
  if (lead_surrogate != 0 || i < bytes.size())
    append_utf8(kReplacementCharacter, text);
}

void decode_x_user_defined(std::string_view bytes, std::string& text) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      text += c;
    else
      append_utf8(U'\uF780' + static_cast<char32_t>(byte - 0x80), text);
  }
}

// BOM sniffing: the byte order mark outranks the label. Drops the mark from
// `bytes` and returns the encoding that decodes the rest.
Encoding sniff_byte_order_mark(std::string_view& bytes, Encoding encoding) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    return Encoding::kUtf8;
  }
  if (bytes.substr(0, 2) == "\xFE\xFF") {
    bytes.remove_prefix(2);
    return Encoding::kUtf16Be;
  }
  if (bytes.substr(0, 2) == "\xFF\xFE") {
    bytes.remove_prefix(2);
    return Encoding::kUtf16Le;
  }
  return encoding;
}

// Whether `encoding` decodes `bytes` to the same bytes because they are all
// ASCII. Every single-byte decoder, and the multi-byte ones of GBK, gb18030,
// Big5, EUC-JP, Shift_JIS and EUC-KR, returns an ASCII byte as its code point
// when no lead byte (never ASCII) waits; UTF-8 and x-user-defined do too.
// ISO-2022-JP does in its ASCII state, but ESC begins an escape sequence that
// changes the state, and SO and SI are errors. UTF-16 pairs the bytes, and
// the replacement encoding gives U+FFFD for any input.
bool kept_as_ascii(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Be:
    case Encoding::kUtf16Le:
    case Encoding::kReplacement:
      return false;
    case Encoding::kIso2022Jp:
      if (bytes.find_first_of("\x0E\x0F\x1B") != std::string_view::npos)
        return false;
      break;
    default:
      break;
  }
  return is_ascii(bytes);
}

}  // namespace

bool decode_needs_icu(std::string_view bytes, Encoding encoding) {
  encoding = sniff_byte_order_mark(bytes, encoding);
  // The bytes are looked at only for an encoding that takes ICU's tables: a
  // UTF-8 reply, the usual one, is scanned once, by decode().
  const bool takes_tables =
      (is_single_byte(encoding) && encoding != Encoding::kIso8859_16) ||
      is_multi_byte(encoding);
  return takes_tables && !kept_as_ascii(bytes, encoding);
}

std::string decode(std::string_view bytes, Encoding encoding) {
  encoding = sniff_byte_order_mark(bytes, encoding);
  if (kept_as_ascii(bytes, encoding)) return std::string(bytes);

  std::string text;
  text.reserve(bytes.size());
  switch (encoding) {
    case Encoding::kUtf8:
      append_well_formed_utf8(bytes, text);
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
