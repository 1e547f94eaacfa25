// The printer's address as a URL: the URL Standard's basic parser for
// special-scheme URLs without a base (the http form that "http://" + address +
// path always takes), and the serializer.
#ifndef VANDREL_PRINTER_URL_H_
#define VANDREL_PRINTER_URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel {

struct Url {
  std::string scheme;    // "http" or "https"
  std::string username;  // percent-encoded, as serialized
  std::string password;  // percent-encoded, as serialized
  std::string host;      // serialized: domain, dotted IPv4, or [IPv6]
  std::optional<std::uint16_t> port;    // empty for the scheme's default port
  std::string path;                     // serialized path, begins with "/"
  std::optional<std::string> query;     // without the "?"
  std::optional<std::string> fragment;  // without the "#"

  // The whole serialization ("href").
  std::string serialize() const;
  // The serialization without user information and fragment: what goes on the
  // wire and into error reports, so that a password never shows.
  std::string serialize_for_request() const;
};

// Parses `input` as an absolute http or https URL. On failure returns the name
// of the validation error that made parsing fail, e.g.
// "host-invalid-code-point".
tl::expected<Url, std::string> parse_url(std::string_view input);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_URL_H_
