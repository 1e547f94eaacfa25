// UTF-8 validation follows Unicode's table of well-formed byte sequences
// (Table 3-7), which also rules out overlong forms and surrogates.
#include "printer/utf8.h"

namespace vandrel {
namespace {

// Finds where well-formed UTF-8 ends and writes code points as UTF-8. The check walks the bytes
// one sequence at a time, with a narrowed range for the second byte where the lead needs it.
// UTF-16 input is first turned into scalar values, which then go through the same encoder as
// single code points.
bool is_continuation(unsigned char byte, unsigned char low = 0x80,
                     unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

bool is_lead_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_trail_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = data[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The second byte's range depends on the lead byte; the rest are plain
    // continuation bytes.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 with a second byte below A0 would encode a value under 0x800, which fits in two bytes.
      if (lead == 0xE0) low = 0xA0;
      // ED with A0 or above would encode D800 to DFFF, the surrogates.
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      // F4 8F BF BF is U+10FFFF, the last code point.
      if (lead == 0xF4) high = 0x8F;
    } else {
      return i;
    }
    // The length test comes first and keeps the reads below inside the data. A sequence cut short
    // ends the prefix at its lead byte: 61 E2 82 gives 1.
    if (size - i < length || !is_continuation(data[i + 1], low, high)) return i;
    for (std::size_t k = 2; k < length; ++k)
      if (!is_continuation(data[i + k])) return i;
    i += length;
  }
  return size;
}

void append_utf8(char32_t code_point, std::string& text) {
  const auto unit = [](char32_t value) { return static_cast<char>(value); };
  if (code_point < 0x80) {
    text += unit(code_point);
  } else if (code_point < 0x800) {
    // U+00E9 gives C3 (C0 | 3), then A9 (80 | 29).
    text += unit(0xC0 | (code_point >> 6));
    text += unit(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    text += unit(0xE0 | (code_point >> 12));
    text += unit(0x80 | ((code_point >> 6) & 0x3F));
    text += unit(0x80 | (code_point & 0x3F));
  } else {
    text += unit(0xF0 | (code_point >> 18));
    text += unit(0x80 | ((code_point >> 12) & 0x3F));
    text += unit(0x80 | ((code_point >> 6) & 0x3F));
    text += unit(0x80 | (code_point & 0x3F));
  }
}

void append_utf16(std::u16string_view units, std::string& text) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (is_lead_surrogate(unit) && i + 1 < units.size() &&
        is_trail_surrogate(units[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      append_utf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                      (char32_t{units[i + 1]} - 0xDC00),
                  text);
      // Steps over the trail unit, which would otherwise be read again as unpaired.
      ++i;
    } else if (is_lead_surrogate(unit) || is_trail_surrogate(unit)) {
      append_utf8(kReplacementCharacter, text);
    } else {
      append_utf8(unit, text);
    }
  }
}

}  // namespace vandrel
