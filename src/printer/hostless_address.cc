// hostless_address: the address read as the URL parser reads what follows
// "http://", up to the point where its host would begin.
#include "printer/hostless_address.h"

#include <algorithm>

#include "base/ascii.h"

namespace vandrel {
namespace {

using Shape = HostlessAddress::Shape;

// For http URLs the URL parser takes a backslash as a slash, so both must count in front of a
// host.
bool is_slash(char c) { return c == '/' || c == '\\'; }

bool is_scheme_char(char c) {
  return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

// The length of the run of slashes and backslashes at `at`.
std::size_t slashes_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && is_slash(text[end])) ++end;
  return end - at;
}

HostlessAddress shape(Shape kind, std::string prefix, std::string_view rest) {
  return HostlessAddress{kind, std::move(prefix), std::string(rest)};
}

}  // namespace

std::optional<HostlessAddress> hostless_address(std::string_view ip_addr) {
  // The URL parser takes every tab and line break out of the URL first.
  std::string read;
  for (const char c : ip_addr) {
    if (c != '\t' && c != '\n' && c != '\r') read += c;
  }
  // A view of the local string; shape() copies the rest into the result, so nothing returned
  // points back here.
  const std::string_view text = read;
  // Tests the argument, not the stripped text: a lone tab strips down to nothing, yet is blank and
  // not empty. all_of is true for an empty range, so such input returns as kBlank below, and
  // text[0] is never read from an empty text.
  if (ip_addr.empty()) return shape(Shape::kEmpty, "", "");
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; }))
    return shape(Shape::kBlank, "", "");
  if (is_slash(text[0])) {
    const std::size_t slashes = slashes_at(text, 0);
    return shape(Shape::kSlash, std::string(text.substr(0, slashes)),
                 text.substr(slashes));
  }
  if (is_ascii_alpha(text[0])) {
    std::size_t end = 1;
    while (end < text.size() && is_scheme_char(text[end])) ++end;
    const std::string scheme = ascii_lower(text.substr(0, end));
    if (end + 1 < text.size() && text[end] == ':' && is_slash(text[end + 1])) {
      const std::size_t slashes = slashes_at(text, end + 1);
      return shape(Shape::kScheme,
                   scheme + std::string(text.substr(end, 1 + slashes)),
                   text.substr(end + 1 + slashes));
    }
    // Without a colon only these two names count as a scheme; "printer/x" is a host and its path.
    if ((scheme == "http" || scheme == "https") && end < text.size() &&
        is_slash(text[end])) {
      const std::size_t slashes = slashes_at(text, end);
      return shape(Shape::kSchemeWithoutColon,
                   scheme + std::string(text.substr(end, slashes)),
                   text.substr(end + slashes));
    }
  }
  return std::nullopt;
}

std::string hostless_address_cause(const HostlessAddress& address) {
  const std::string quoted = "\"" + address.prefix + "\"";
  switch (address.shape) {
    case Shape::kEmpty:
      return "the printer's address is empty";
    case Shape::kBlank:
      return "the printer's address holds nothing but blanks";
    case Shape::kSlash:
      return "the printer's address begins with " + quoted +
             ", so it names no host";
    case Shape::kScheme:
      return "the printer's address takes no scheme, but begins with " + quoted;
    // The prefix up to its first slash is the bare name: "https//" gives https.
    case Shape::kSchemeWithoutColon:
      return "the printer's address begins with " + quoted +
             ", which would make " +
             address.prefix.substr(0, address.prefix.find_first_of("/\\")) +
             " its host";
  }
  // Reached only by a value outside the enumeration, as each case above returns.
  return "the printer's address names no host";
}

}  // namespace vandrel
