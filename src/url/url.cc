// The basic URL parser for an http or https URL without a base, written as the
// run of states that such an input takes through the URL Standard's parser:
// scheme, special authority slashes, authority, host, port, path start, path,
// query and fragment. Validation errors that the Standard does not make
// failures are not reported.
#include "url/url.h"

#include <array>
#include <cstddef>

#include "base/ascii.h"
#include "base/utf8.h"
#include "url/percent_encoding.h"
#include "url/url_host.h"

namespace vandrel {
namespace {

// The input as the state machine reads it: well-formed UTF-8, leading and
// trailing C0 controls and spaces removed, and every tab and newline removed.
std::string clean_input(std::string_view input) {
  std::string decoded;
  if (!is_ascii(input)) {
    append_well_formed_utf8(input, decoded);
    input = decoded;
  }
  const auto is_c0_control_or_space = [](char c) {
    return static_cast<unsigned char>(c) <= 0x20;
  };
  while (!input.empty() && is_c0_control_or_space(input.front()))
    input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back()))
    input.remove_suffix(1);
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  return cleaned;
}

bool is_slash(char c) { return c == '/' || c == '\\'; }

bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_ascii_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_ascii_case(segment, ".%2e") ||
         equals_ignoring_ascii_case(segment, "%2e.") ||
         equals_ignoring_ascii_case(segment, "%2e%2e");
}

// The path state from its first segment to the end of the path: segments end
// at "/" or "\", the path at "?", "#" or the end. Returns what follows the
// path.
std::string_view parse_path(std::string_view rest, std::string& path) {
  for (;;) {
    const std::size_t end = rest.find_first_of("/\\?#");
    const std::string_view segment = rest.substr(0, end);
    const bool more_segments =
        end != std::string_view::npos && is_slash(rest[end]);
    // Percent-encoding keeps ".", "%", "2" and "e", so the dot segments can
    // be recognized before encoding.
    if (is_double_dot_segment(segment)) {
      const std::size_t last_slash = path.rfind('/');
      if (last_slash != std::string::npos) path.erase(last_slash);
      if (!more_segments) path += '/';
    } else if (is_single_dot_segment(segment)) {
      if (!more_segments) path += '/';
    } else {
      path += '/';
      append_percent_encoded(segment, PercentEncodeSet::kPath, path);
    }
    if (!more_segments) return rest.substr(segment.size());
    rest.remove_prefix(end + 1);
  }
}

tl::unexpected<std::string> failure(std::string_view name) {
  return tl::unexpected<std::string>(std::string(name));
}

std::string serialize_url(const Url& url, bool with_credentials_and_fragment) {
  std::string text = url.scheme;
  text += "://";
  if (with_credentials_and_fragment &&
      (!url.username.empty() || !url.password.empty())) {
    text += url.username;
    if (!url.password.empty()) {
      text += ':';
      text += url.password;
    }
    text += '@';
  }
  text += url.host;
  if (url.port) {
    text += ':';
    text += std::to_string(*url.port);
  }
  text += url.path;
  if (url.query) {
    text += '?';
    text += *url.query;
  }
  if (with_credentials_and_fragment && url.fragment) {
    text += '#';
    text += *url.fragment;
  }
  return text;
}

}  // namespace

std::string Url::serialize() const { return serialize_url(*this, true); }

std::string Url::serialize_for_request() const {
  return serialize_url(*this, false);
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return std::nullopt;
}

std::uint16_t effective_port(const Url& url) {
  return url.port.value_or(default_port(url.scheme).value_or(0));
}

tl::expected<Url, std::string> parse_url(std::string_view raw_input) {
  const std::string input = clean_input(raw_input);
  std::string_view rest = input;
  Url url;

  // Scheme start and scheme states. Without a base there is nothing to
  // resolve a scheme-less input against.
  if (rest.empty() || !is_ascii_alpha(rest[0]))
    return failure("missing-scheme-non-relative-URL");
  std::size_t scheme_end = 1;
  while (scheme_end < rest.size() &&
         (is_ascii_alpha(rest[scheme_end]) ||
          is_ascii_digit(rest[scheme_end]) || rest[scheme_end] == '+' ||
          rest[scheme_end] == '-' || rest[scheme_end] == '.'))
    ++scheme_end;
  if (scheme_end == rest.size() || rest[scheme_end] != ':')
    return failure("missing-scheme-non-relative-URL");
  for (const char c : rest.substr(0, scheme_end))
    url.scheme += is_ascii_alpha(c) ? static_cast<char>(c | 0x20) : c;
  rest.remove_prefix(scheme_end + 1);
  const std::optional<std::uint16_t> scheme_port = default_port(url.scheme);
  if (!scheme_port) return failure("unsupported-scheme");

  // Special authority slashes and ignore slashes states: any number of "/" and
  // "\", none included.
  while (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);

  // Authority state. It ends at the first "/", "\", "?" or "#"; within it the
  // last "@" ends the user information, in which the first ":" starts the
  // password (earlier "@"s belong to the user information, encoded).
  std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
  rest.remove_prefix(authority.size());
  if (const std::size_t at = authority.rfind('@');
      at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    append_percent_encoded(userinfo.substr(0, colon),
                           PercentEncodeSet::kUserinfo, url.username);
    if (colon != std::string_view::npos)
      append_percent_encoded(userinfo.substr(colon + 1),
                             PercentEncodeSet::kUserinfo, url.password);
    authority.remove_prefix(at + 1);
    if (authority.empty()) return failure("host-missing");
  }

  // Host state: the host ends at the first ":" outside brackets.
  std::size_t host_end = 0;
  for (bool inside_brackets = false; host_end < authority.size(); ++host_end) {
    const char c = authority[host_end];
    if (c == ':' && !inside_brackets) break;
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
  }
  if (host_end == 0) return failure("host-missing");
  auto host = parse_host(authority.substr(0, host_end));
  if (!host) return failure(host.error());
  url.host = std::move(*host);

  // Port state: digits only, possibly none.
  if (host_end < authority.size()) {
    const std::string_view digits = authority.substr(host_end + 1);
    unsigned port = 0;
    for (const char c : digits) {
      if (!is_ascii_digit(c)) return failure("port-invalid");
      port = port * 10 + static_cast<unsigned>(c - '0');
      if (port > 0xFFFF) port = 0x10000;  // stays out of range
    }
    if (port > 0xFFFF) return failure("port-out-of-range");
    if (!digits.empty() && port != *scheme_port)
      url.port = static_cast<std::uint16_t>(port);
  }

  // Path start state: one "/" or "\" opens the path and is not a segment.
  if (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
  rest = parse_path(rest, url.path);

  // Query and fragment states.
  if (!rest.empty() && rest[0] == '?') {
    const std::size_t hash = rest.find('#');
    url.query.emplace();
    append_percent_encoded(rest.substr(1, hash - 1),
                           PercentEncodeSet::kSpecialQuery, *url.query);
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash);
  }
  if (!rest.empty() && rest[0] == '#') {
    url.fragment.emplace();
    append_percent_encoded(rest.substr(1), PercentEncodeSet::kFragment,
                           *url.fragment);
  }
  return url;
}

bool has_empty_query(std::string_view raw_reference) {
  // In an http or https URL, and in any reference to one, the first "?"
  // before any "#" starts the query, wherever it stands.
  const std::string reference = clean_input(raw_reference);
  const std::string_view before_fragment =
      std::string_view(reference).substr(0, reference.find('#'));
  const std::size_t question_mark = before_fragment.find('?');
  return question_mark != std::string_view::npos &&
         question_mark + 1 == before_fragment.size();
}

}  // namespace vandrel
