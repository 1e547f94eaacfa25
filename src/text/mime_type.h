// A MIME type such as a Content-Type value, parsed by the WHATWG MIME Sniffing
// Standard's "parse a MIME type". A header value is bytes; each byte stands for
// the code point of the same value, so the strings here hold bytes too.
#ifndef VANDREL_TEXT_MIME_TYPE_H_
#define VANDREL_TEXT_MIME_TYPE_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel {

struct MimeType {
  std::string type;     // in ASCII lower case
  std::string subtype;  // in ASCII lower case
  // In the order given; names in ASCII lower case, each name once (the first
  // occurrence wins); quoted values without their quotes and escapes.
  std::vector<std::pair<std::string, std::string>> parameters;

  // The value of the parameter `name` (in lower case), or nullptr when there is
  // none.
  const std::string* parameter(std::string_view name) const;
};

// Returns the MIME type that `input` holds, or std::nullopt when `input` is not
// a valid MIME type (no type, no subtype, or either not an HTTP token).
// Parameters that are not well-formed are left out.
std::optional<MimeType> parse_mime_type(std::string_view input);

}  // namespace vandrel

#endif  // VANDREL_TEXT_MIME_TYPE_H_
