// The basic URL parser for an http or https URL without a base, written as the
// run of states that such an input takes through the URL Standard's parser:
// scheme, special authority slashes, authority, host, port, path start, path,
// query and fragment. Validation errors that the Standard does not make
// failures are not reported.
#include "url/url.h"

#include <array>
#include <cstddef>

#include "url/url_host.h"

namespace vandrel {
namespace {

// The percent-encode sets, one bit each, for the ASCII code points. Bytes above
// 0x7F are in every set.
enum EncodeSet : std::uint8_t {
  kFragmentSet = 1 << 0,
  kSpecialQuerySet = 1 << 1,
  kPathSet = 1 << 2,
  kUserinfoSet = 1 << 3,
};

constexpr std::array<std::uint8_t, 128> kEncodeSets = [] {
  std::array<std::uint8_t, 128> sets{};
  const auto add = [&sets](std::string_view chars, unsigned set) {
    for (const char c : chars)
      sets[static_cast<unsigned char>(c)] |= static_cast<std::uint8_t>(set);
  };
  // The C0 control percent-encode set, which every other set contains.
  for (std::size_t c = 0; c < 0x20; ++c) sets[c] = 0xFF;
  sets[0x7F] = 0xFF;
  add(" \"<>`", kFragmentSet);
  add(" \"#<>'", kSpecialQuerySet);
  add(" \"#<>?^`{}", kPathSet);
  add(" \"#<>?^`{}/:;=@[\\]|", kUserinfoSet);
  return sets;
}();

// UTF-8 percent-encodes `text` with `set` onto `out`, in upper-case hex.
void append_percent_encoded(std::string_view text, EncodeSet set,
                            std::string& out) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && (kEncodeSets[byte] & set) == 0) {
      out += c;
    } else {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
  }
}

// Appends `text` with each ill-formed UTF-8 sequence (each maximal subpart, as
// the Encoding Standard's decoder reads it) replaced by U+FFFD: the parser's
// input is a string of Unicode scalar values.
void append_well_formed(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t needed = 0;
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    if (lead < 0x80) {
      out += text[i++];
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    }
    std::size_t length = 1;
    while (length <= needed && i + length < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i + length]);
      if (byte < lower || byte > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++length;
    }
    if (needed != 0 && length == needed + 1) {
      out.append(text.substr(i, length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += length;
  }
}

// The input as the state machine reads it: well-formed UTF-8, leading and
// trailing C0 controls and spaces removed, and every tab and newline removed.
std::string clean_input(std::string_view input) {
  std::string decoded;
  bool is_ascii = true;
  for (const char c : input) is_ascii = is_ascii && (c & 0x80) == 0;
  if (!is_ascii) {
    append_well_formed(input, decoded);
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

bool is_ascii_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_slash(char c) { return c == '/' || c == '\\'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = is_ascii_alpha(text[i]) ? (text[i] | 0x20) : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
         equals_ignoring_case(segment, "%2e.") ||
         equals_ignoring_case(segment, "%2e%2e");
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
      append_percent_encoded(segment, kPathSet, path);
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
  std::uint16_t default_port = 0;
  if (url.scheme == "http") {
    default_port = 80;
  } else if (url.scheme == "https") {
    default_port = 443;
  } else {
    return failure("unsupported-scheme");
  }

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
    append_percent_encoded(userinfo.substr(0, colon), kUserinfoSet,
                           url.username);
    if (colon != std::string_view::npos)
      append_percent_encoded(userinfo.substr(colon + 1), kUserinfoSet,
                             url.password);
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
    if (!digits.empty() && port != default_port)
      url.port = static_cast<std::uint16_t>(port);
  }

  // Path start state: one "/" or "\" opens the path and is not a segment.
  if (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
  rest = parse_path(rest, url.path);

  // Query and fragment states.
  if (!rest.empty() && rest[0] == '?') {
    const std::size_t hash = rest.find('#');
    url.query.emplace();
    append_percent_encoded(rest.substr(1, hash - 1), kSpecialQuerySet,
                           *url.query);
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash);
  }
  if (!rest.empty() && rest[0] == '#') {
    url.fragment.emplace();
    append_percent_encoded(rest.substr(1), kFragmentSet, *url.fragment);
  }
  return url;
}

std::string percent_decode(std::string_view text) {
  const auto hex_value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 +
                                 hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

}  // namespace vandrel
