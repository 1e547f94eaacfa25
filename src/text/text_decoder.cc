// The reply body's encoding is the one that the Content-Type's charset
// parameter names; no charset, an unknown label, or a Content-Type that is not
// a valid MIME type all mean UTF-8. A reply that needs ICU's tables and cannot
// have them is a failure rather than text of U+FFFD alone.
#include "text/text_decoder.h"

#include "text/decode.h"
#include "text/icu_loader.h"
#include "text/mime_type.h"

namespace vandrel {

tl::expected<std::string, CharsetNeedsIcu> decode_reply_text(
    std::string_view content_type, std::string_view body) {
  Encoding encoding = Encoding::kUtf8;
  if (const auto mime_type = parse_mime_type(content_type)) {
    if (const std::string* charset = mime_type->parameter("charset")) {
      if (const auto labelled = get_encoding(*charset)) encoding = *labelled;
    }
  }
  if (decode_needs_icu(body, encoding)) {
    if (const auto module = icu_module(); !module)
      return tl::unexpected(CharsetNeedsIcu{encoding, module.error()});
  }
  return decode(body, encoding);
}

}  // namespace vandrel
