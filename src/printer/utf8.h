// UTF-8 as the decoders write and check it: appending code points and UTF-16
// code units as UTF-8, and finding where well-formed UTF-8 ends.
#ifndef VANDREL_PRINTER_UTF8_H_
#define VANDREL_PRINTER_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Returns the length of the longest prefix of `bytes` that is well-formed
// UTF-8; it ends at a character boundary. Equals bytes.size() for valid input.
std::size_t valid_utf8_prefix(std::string_view bytes);

// Appends the UTF-8 form of `code_point`, which must be a scalar value (not a
// surrogate, at most U+10FFFF).
void append_utf8(char32_t code_point, std::string& text);

// Appends the UTF-8 form of the UTF-16 `units`; a surrogate without its partner
// becomes U+FFFD.
void append_utf16(std::u16string_view units, std::string& text);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_UTF8_H_
