// escape_controls: one pass over the UTF-8 units of the text.
#include "base/escape.h"

#include <cstdio>

#include "base/utf8.h"

namespace vandrel {
namespace {

// The code point of `bytes`, one well-formed character of 2 to 4 bytes.
char32_t code_point(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  char32_t value = bytes.size() == 2   ? lead & 0x1Fu
                   : bytes.size() == 3 ? lead & 0x0Fu
                                       : lead & 0x07u;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  return value;
}

// C1 controls, which terminals that take 8-bit controls act on (U+009B is
// CSI, U+0085 ends a line), and the characters that reorder or break the
// text around them: what is shown would not be what was sent.
bool is_escaped_character(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

void append_byte_escape(unsigned char byte, std::string& escaped) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
  escaped += buffer;
}

}  // namespace

std::string escape_controls(std::string_view text, LineBreaks line_breaks) {
  const bool keep = line_breaks == LineBreaks::kKept;
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = next_utf8_unit(text, pos);
    const std::string_view bytes = text.substr(pos, unit.length);
    pos += unit.length;
    if (!unit.well_formed) {
      for (const char byte : bytes)
        append_byte_escape(static_cast<unsigned char>(byte), escaped);
      continue;
    }
    if (bytes.size() == 1) {
      const char c = bytes[0];
      if ((c == '\n' || c == '\t') && keep) {
        escaped += c;
      } else if (c == '\n') {
        escaped += "\\n";
      } else if (c == '\r') {
        escaped += "\\r";
      } else if (c == '\t') {
        escaped += "\\t";
      } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        append_byte_escape(static_cast<unsigned char>(c), escaped);
      } else {
        escaped += c;
      }
      continue;
    }
    if (const char32_t c = code_point(bytes); is_escaped_character(c)) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%02x}",
                    static_cast<unsigned>(c));
      escaped += buffer;
    } else {
      escaped.append(bytes);
    }
  }
  return escaped;
}

}  // namespace vandrel
