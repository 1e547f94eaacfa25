// The printer's address as a URL: the URL Standard's basic URL parser for http
// and https URLs without a base (the form that "http://" + address + path
// always takes), and the URL serializer.
#ifndef VANDREL_URL_URL_H_
#define VANDREL_URL_URL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "url/url_host.h"

namespace vandrel {

// A parsed URL; every member is ASCII and already in serialized form.
struct Url {
  std::string scheme;    // "http" or "https"
  std::string username;  // percent-encoded; empty when absent
  std::string password;  // percent-encoded; empty when absent
  std::string host;      // a lower-case domain, dotted IPv4 or [IPv6]
  std::optional<std::uint16_t> port;    // empty for the scheme's default port
  std::string path;                     // begins with "/"
  std::optional<std::string> query;     // without the "?"
  std::optional<std::string> fragment;  // without the "#"

  // The whole serialization ("href").
  std::string serialize() const;
  // The serialization without user information and fragment: what goes on the
  // wire and into error reports, so that a password never shows.
  std::string serialize_for_request() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// The default port of `scheme`: 80 for "http", 443 for "https", and nothing
// for another scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The port that a connection to `url` goes to: its own, else its scheme's
// default.
std::uint16_t effective_port(const Url& url);

// Parses `input` (UTF-8; an ill-formed sequence reads as U+FFFD) as an
// absolute http or https URL. On failure returns the name of the validation
// error that made parsing fail, e.g. "port-invalid" or "domain-to-ASCII",
// "unsupported-scheme" for a scheme other than http and https, or
// kIcuModuleUnavailable (url_host.h).
tl::expected<Url, std::string> parse_url(std::string_view input);

// True when `reference`, a URL or a relative reference such as a redirect's
// Location, has a query and the query is empty: a "?" with nothing after it
// but a fragment, as the parser reads the text (blanks around it and tabs and
// newlines in it do not count).
bool has_empty_query(std::string_view reference);

}  // namespace vandrel

#endif  // VANDREL_URL_URL_H_
