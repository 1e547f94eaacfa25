// Well-formed UTF-8, as the Unicode standard defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no stray or missing continuation bytes.
#ifndef VANDREL_UTF8_H_
#define VANDREL_UTF8_H_

#include <cstddef>
#include <string_view>

namespace vandrel {

// True when every byte of `bytes` belongs to a well-formed UTF-8 sequence; the
// empty text is valid.
bool is_valid_utf8(std::string_view bytes);

// The length, 1 to 4, of the sequence that the byte `lead` starts in valid
// UTF-8.
inline std::size_t utf8_sequence_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  return byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

}  // namespace vandrel

#endif  // VANDREL_UTF8_H_
