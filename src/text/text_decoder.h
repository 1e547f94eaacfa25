// Reply bodies to text: the Encoding Standard's "decode" with the encoding
// named by the charset parameter of Content-Type, BOM sniffing, and U+FFFD for
// malformed input.
#ifndef VANDREL_TEXT_TEXT_DECODER_H_
#define VANDREL_TEXT_TEXT_DECODER_H_

#include <string>
#include <string_view>

namespace vandrel {

// Returns the body decoded to UTF-8. `content_type` is the reply's Content-Type
// value (empty when there was none); without a charset parameter that names an
// encoding, the body is UTF-8. Never fails: malformed bytes become U+FFFD.
std::string decode_reply_text(std::string_view content_type,
                              std::string_view body);

}  // namespace vandrel

#endif  // VANDREL_TEXT_TEXT_DECODER_H_
