// The Encoding Standard's single-byte encodings: their indexes (the code
// point of each byte from 0x80 to 0xFF) and their shared decoder. The indexes
// come from ICU's converters, corrected where ICU decodes otherwise than the
// Standard, except ISO-8859-16, which ICU lacks and which is written out here.
#ifndef VANDREL_TEXT_SINGLE_BYTE_H_
#define VANDREL_TEXT_SINGLE_BYTE_H_

#include <array>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace vandrel {

// Entry k is the code point of byte 0x80 + k, or U+FFFD where the index has
// none. All of them lie in the Basic Multilingual Plane.
using SingleByteIndex = std::array<char16_t, 128>;

// Whether `encoding` is one of the single-byte encodings (IBM866 to
// x-mac-cyrillic in the table of names).
bool is_single_byte(Encoding encoding);

// Returns the index of the single-byte `encoding`, built on first use (at most
// once per encoding, safe from several threads). If ICU cannot open the
// converter, every entry is U+FFFD.
const SingleByteIndex& single_byte_index(Encoding encoding);

// Appends `bytes` decoded by the single-byte `encoding`.
void decode_single_byte(std::string_view bytes, Encoding encoding,
                        std::string& text);

}  // namespace vandrel

#endif  // VANDREL_TEXT_SINGLE_BYTE_H_
