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
// dropped; malformed input becomes U+FFFD. Never fails.
std::string decode(std::string_view bytes, Encoding encoding);

}  // namespace vandrel

#endif  // VANDREL_TEXT_DECODE_H_
