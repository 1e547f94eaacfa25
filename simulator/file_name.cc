// File names: percent-decoding as URLs use it, then a check of the bytes, so
// that no request can name a file outside the storage folder.
#include "file_name.h"

#include <array>

#include "base/ascii.h"

namespace vandrel::sim {
namespace {

// The length of the well-formed UTF-8 character at `text[at]`, 0 when there
// is none (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  const auto continuation = [&](std::size_t i) {
    return (byte(i) & 0xC0) == 0x80;
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F))
      return 0;
    return continuation(1) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned second = byte(1);
    if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
      return 0;
    return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::optional<std::string> decode_file_name(std::string_view segment) {
  std::string name;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] != '%') {
      name += segment[i];
      continue;
    }
    if (i + 2 >= segment.size()) return std::nullopt;
    const int high = hex_digit_value(segment[i + 1]);
    const int low = hex_digit_value(segment[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (name.empty() || name.front() == '.') return std::nullopt;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == '/') return std::nullopt;
    const std::size_t length = utf8_length(name, i);
    if (length == 0) return std::nullopt;
    i += length;
  }
  return name;
}

bool is_print_file_name(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kExtensions = {
      ".g", ".gc", ".gco", ".gcode", ".bgc", ".bgcode"};
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = ascii_lower(name.substr(dot));
  for (const auto known : kExtensions)
    if (extension == known) return true;
  return false;
}

}  // namespace vandrel::sim
