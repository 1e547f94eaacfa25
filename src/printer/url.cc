// Placeholder until the parser lands: accepts "http://HOST[:PORT]/PATH" of
// ASCII only.
#include "printer/url.h"

namespace vandrel {

// Takes an http URL apart by position and writes the parts back in the same order. Parsing cuts
// off the prefix, then splits the rest at its first slash, and whatever follows goes into the path
// unchanged.
std::string Url::serialize() const { return serialize_for_request(); }

std::string Url::serialize_for_request() const {
  std::string text = scheme + "://" + host;
  if (port) text += ":" + std::to_string(*port);
  text += path;
  if (query) text += "?" + *query;
  return text;
}

tl::expected<Url, std::string> parse_url(std::string_view input) {
  constexpr std::string_view kPrefix = "http://";
  if (input.substr(0, kPrefix.size()) != kPrefix)
    return tl::unexpected<std::string>("missing-scheme");
  input.remove_prefix(kPrefix.size());
  const auto slash = input.find('/');
  // Without a slash the count is npos, so substr takes all that is left.
  std::string_view authority = input.substr(0, slash);
  Url url;
  url.scheme = "http";
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    url.port = static_cast<std::uint16_t>(
        std::stoi(std::string(authority.substr(colon + 1))));
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return tl::unexpected<std::string>("host-missing");
  url.host = std::string(authority);
  url.path =
      slash == std::string_view::npos ? "/" : std::string(input.substr(slash));
  return url;
}

}  // namespace vandrel
