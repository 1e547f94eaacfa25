// Reply bodies to text: the Encoding Standard's "decode" with the encoding
// named by the charset parameter of Content-Type, BOM sniffing, and U+FFFD for
// malformed input.
#ifndef VANDREL_TEXT_TEXT_DECODER_H_
#define VANDREL_TEXT_TEXT_DECODER_H_

#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "base/error.h"
#include "text/encoding.h"

namespace vandrel {

// A reply whose charset needs ICU's tables, which could not be had.
struct CharsetNeedsIcu {
  Encoding encoding;
  const IcuModuleFailure* module;  // lives as long as the program
};

// Returns the body decoded to UTF-8. `content_type` is the reply's Content-Type
// value (empty when there was none); without a charset parameter that names an
// encoding, the body is UTF-8. Malformed bytes become U+FFFD. Fails only when
// the encoding is one that ICU decodes, the body needs its tables (it is not
// all ASCII, which every such encoding but ISO-2022-JP's escapes leaves as it
// is), and the ICU module cannot be loaded.
tl::expected<std::string, CharsetNeedsIcu> decode_reply_text(
    std::string_view content_type, std::string_view body);

}  // namespace vandrel

#endif  // VANDREL_TEXT_TEXT_DECODER_H_
