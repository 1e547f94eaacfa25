// Fuzzes the URL parser: any address text becomes a URL whose serialization is
// printable ASCII and parses back to itself, or a failure named by its
// validation error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "url/url.h"

namespace {

using vandrel::fuzzing::check;

bool is_printable_ascii(std::string_view text) {
  for (char c : text) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

bool is_error_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          (c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return true;
}

// Checks that `text` parses to a URL that serializes to `text` again, and
// returns that URL.
vandrel::Url check_reparses(const std::string& text) {
  auto url = vandrel::parse_url(text);
  check(url.has_value(), "a serialized URL parses", text);
  check(url->serialize() == text, "a serialized URL parses back to itself",
        text + " became " + url->serialize());
  return *url;
}

// Checks the properties of parsing `input`.
void check_address(std::string_view input) {
  const auto url = vandrel::parse_url(input);
  if (!url) {
    check(is_error_name(url.error()),
          "a failure is named by a validation error", url.error());
    return;
  }
  check(url->scheme == "http" || url->scheme == "https",
        "the scheme is http or https", url->scheme);
  check(!url->host.empty(), "a parsed URL has a host", input);
  check(!url->path.empty() && url->path[0] == '/', "the path begins with /",
        url->path);

  const std::string href = url->serialize();
  check(is_printable_ascii(href), "a serialized URL is printable ASCII", href);
  check(check_reparses(href) == *url,
        "a serialized URL parses back to the same URL", href);

  // The request form leaves out the user information and the fragment.
  const std::string request_url = url->serialize_for_request();
  const vandrel::Url request = check_reparses(request_url);
  check(request.username.empty() && request.password.empty() &&
            !request.fragment.has_value(),
        "the request URL has no user information and no fragment", request_url);
  check(request.host == url->host && request.port == url->port &&
            request.path == url->path && request.query == url->query,
        "the request URL keeps host, port, path and query", request_url);
}

}  // namespace

// The input as a whole URL, and as the configured address that the printer
// connection puts after "http://".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input = vandrel::fuzzing::as_text(data, size);
  check_address(input);
  check_address("http://" + std::string(input));
  return 0;
}
