// The Encoding Standard's legacy multi-byte encodings (GBK, gb18030, Big5,
// EUC-JP, ISO-2022-JP, Shift_JIS, EUC-KR), decoded by the closest ICU
// converter with the Standard's error handling on top: every error is one
// U+FFFD, and an ASCII byte after a bad lead byte is never swallowed; and with
// the mappings corrected where ICU's output shows that it differs.
#ifndef VANDREL_TEXT_MULTI_BYTE_H_
#define VANDREL_TEXT_MULTI_BYTE_H_

#include <string>
#include <string_view>

#include "text/encoding.h"

namespace vandrel {

// Whether `encoding` is one of the legacy multi-byte encodings.
bool is_multi_byte(Encoding encoding);

// Appends `bytes` decoded by the multi-byte `encoding`. If ICU cannot open the
// converter, every byte outside ASCII becomes U+FFFD.
void decode_multi_byte(std::string_view bytes, Encoding encoding,
                       std::string& text);

}  // namespace vandrel

#endif  // VANDREL_TEXT_MULTI_BYTE_H_
