// The well-formedness rules of Unicode's table 3-7 (RFC 3629), byte by byte,
// and U+FFFD for each maximal subpart of an ill-formed sequence.
#include "base/utf8.h"

namespace vandrel {

namespace {

bool is_lead_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_trail_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

Utf8Unit next_utf8_unit(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {1, true};
  // How many bytes follow the lead byte, and the range of the first of them:
  // it excludes the overlong forms (E0, F0), the surrogates (ED) and values
  // above U+10FFFF (F4). Every later byte is 0x80 to 0xBF.
  std::size_t trailing = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t length = 1;
  while (length <= trailing && pos + length < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos + length]);
    if (byte < lower || byte > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++length;
  }
  return {length, length == trailing + 1};
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  const Utf8Unit unit = next_utf8_unit(text, pos);
  return unit.well_formed ? unit.length : 0;
}

std::size_t valid_utf8_prefix(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Printer replies are mostly ASCII: step over it without the full check.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, pos);
    if (length == 0) return pos;
    pos += length;
  }
  return pos;
}

std::string_view utf8_prefix_within(std::string_view text,
                                    std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const Utf8Unit unit = next_utf8_unit(text, end);
    // An ill-formed subpart is escaped byte by byte, so it may be cut.
    const std::size_t step = unit.well_formed ? unit.length : 1;
    if (end + step > max_bytes) break;
    end += step;
  }
  return text.substr(0, end);
}

std::pair<std::size_t, std::size_t> line_and_column(std::string_view text,
                                                    std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      // A byte that begins a character rather than continues one.
      ++column;
    }
  }
  return {line, column};
}

std::string lossy_utf8(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8_sequence_length(text, pos);
    if (length == 0) {
      shown += "\xEF\xBF\xBD";
      ++pos;
    } else {
      shown.append(text.substr(pos, length));
      pos += length;
    }
  }
  return shown;
}

void append_well_formed_utf8(std::string_view bytes, std::string& text) {
  const std::size_t valid = valid_utf8_prefix(bytes);
  text.append(bytes.substr(0, valid));
  for (std::size_t pos = valid; pos < bytes.size();) {
    const Utf8Unit unit = next_utf8_unit(bytes, pos);
    if (unit.well_formed)
      text.append(bytes.substr(pos, unit.length));
    else
      text += "\xEF\xBF\xBD";
    pos += unit.length;
  }
}

void append_utf8(char32_t code_point, std::string& text) {
  const auto unit = [](char32_t value) { return static_cast<char>(value); };
  if (code_point < 0x80) {
    text += unit(code_point);
  } else if (code_point < 0x800) {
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
      append_utf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                      (char32_t{units[i + 1]} - 0xDC00),
                  text);
      ++i;
    } else if (is_lead_surrogate(unit) || is_trail_surrogate(unit)) {
      append_utf8(kReplacementCharacter, text);
    } else {
      append_utf8(unit, text);
    }
  }
}

}  // namespace vandrel
