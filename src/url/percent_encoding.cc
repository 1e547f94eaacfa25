// The encode sets as one table of bits over ASCII, and the two loops.
#include "url/percent_encoding.h"

#include <array>

#include "base/ascii.h"

namespace vandrel {
namespace {

// Indexed by ASCII byte; each entry is the OR of the bits of the sets that contain the byte. For
// example, "#" is in three of the lists below and gets 2 + 4 + 8 = 14, so only the fragment set
// leaves it as it is.
constexpr std::array<std::uint8_t, 128> kEncodeSets = [] {
  std::array<std::uint8_t, 128> sets{};
  const auto add = [&sets](std::string_view chars, PercentEncodeSet set) {
    for (const char c : chars)
      sets[static_cast<unsigned char>(c)] |= static_cast<std::uint8_t>(set);
  };
  // The C0 control percent-encode set, which every other set contains.
  for (std::size_t c = 0; c < 0x20; ++c) sets[c] = 0xFF;
  sets[0x7F] = 0xFF;
  add(" \"<>`", PercentEncodeSet::kFragment);
  add(" \"#<>'", PercentEncodeSet::kSpecialQuery);
  add(" \"#<>?^`{}", PercentEncodeSet::kPath);
  add(" \"#<>?^`{}/:;=@[\\]|", PercentEncodeSet::kUserinfo);
  return sets;
}();

}  // namespace

void append_percent_encoded(std::string_view text, PercentEncodeSet set,
                            std::string& out) {
  const auto bit = static_cast<std::uint8_t>(set);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The range check must come first, because the table has no entries from 0x80 up.
    if (byte < 0x80 && (kEncodeSets[byte] & bit) == 0) {
      out += c;
    } else {
      out += '%';
      out += kUpperHexDigits[byte >> 4];
      out += kUpperHexDigits[byte & 0xF];
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: in "a%2" the "%" is at 1 and 1 + 2 is not below 3, so
    // it is kept.
    if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) &&
        is_hex_digit(text[i + 2])) {
      bytes += static_cast<char>(hex_digit_value(text[i + 1]) * 16 +
                                 hex_digit_value(text[i + 2]));
      // Together with the loop's own step this passes the whole escape, so decoded bytes are not
      // read again: "%2541" gives "%41", not "A".
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

}  // namespace vandrel
