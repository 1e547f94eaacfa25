// Reply bodies to text: the Encoding Standard's "decode" with the encoding
// named by the charset parameter of Content-Type, BOM sniffing, and U+FFFD for
// malformed input.
#ifndef VANDREL_TEXT_TEXT_DECODER_H_
#define VANDREL_TEXT_TEXT_DECODER_H_

#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel {

// Returns the body decoded to UTF-8. `content_type` is the reply's Content-Type
// value (empty when there was none); without a charset parameter that names an
// encoding, the body is UTF-8. Malformed bytes become U+FFFD. Fails only when
// the encoding is one that ICU decodes and the ICU module cannot be loaded:
// returns the loader's reason, which lives as long as the program.
tl::expected<std::string, std::string_view> decode_reply_text(
    std::string_view content_type, std::string_view body);

}  // namespace vandrel

#endif  // VANDREL_TEXT_TEXT_DECODER_H_
