// The Encoding Standard's legacy multi-byte encodings (GBK, gb18030, Big5,
// EUC-JP, ISO-2022-JP, Shift_JIS, EUC-KR), decoded as the Standard decodes
// them: every error is one U+FFFD, and an ASCII byte after a bad lead byte is
// never swallowed. ICU's converters and tables do the lookups, corrected where
// they differ from the Standard's.
#ifndef VANDREL_TEXT_MULTI_BYTE_H_
#define VANDREL_TEXT_MULTI_BYTE_H_

#include <string>
#include <string_view>

#include "text/encoding.h"

namespace vandrel {

// Whether `encoding` is one of the legacy multi-byte encodings.
bool is_multi_byte(Encoding encoding);

// Appends `bytes` decoded by the multi-byte `encoding`. If ICU cannot open a
// converter, what needs its tables becomes U+FFFD.
void decode_multi_byte(std::string_view bytes, Encoding encoding,
                       std::string& text);

}  // namespace vandrel

#endif  // VANDREL_TEXT_MULTI_BYTE_H_
