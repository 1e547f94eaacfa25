// The Encoding Standard's "decode": BOM sniffing, then the encoding's decoder
// with every error replaced by U+FFFD.
#ifndef VANDREL_TEXT_DECODE_H_
#define VANDREL_TEXT_DECODE_H_

#include <string>
#include <string_view>

#include "text/encoding.h"

namespace vandrel {

// Returns `bytes` decoded to UTF-8: a byte order mark of UTF-8, UTF-16LE or
// UTF-16BE at the start chooses that encoding instead of `encoding` and is
// dropped; malformed input becomes U+FFFD. Never fails: without the ICU module,
// what needs ICU's tables becomes U+FFFD too.
std::string decode(std::string_view bytes, Encoding encoding);

// Whether decode(bytes, encoding) takes its tables from ICU, and so needs the
// ICU module: the encoding that BOM sniffing leaves is a legacy single-byte one
// other than ISO-8859-16, or a legacy multi-byte one, and `bytes` are not all
// ASCII (which those encodings leave as they are, but for ISO-2022-JP's ESC,
// SO and SI).
bool decode_needs_icu(std::string_view bytes, Encoding encoding);

}  // namespace vandrel

#endif  // VANDREL_TEXT_DECODE_H_
