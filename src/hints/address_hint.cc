// address_hint: the shapes of an ip_addr that form no URL of a host and a
// port, each with what to write instead.
#include "hints/address_hint.h"

#include <algorithm>
#include <cstdint>

#include "base/ascii.h"
#include "base/password_mask.h"
#include "hints/shown_text.h"
#include "printer/hostless_address.h"
#include "url/ip_address.h"

namespace vandrel {
namespace {

using Hint = std::optional<std::string>;

// The address that the hints give where they have none of the user's to
// offer: one of the range kept for documentation, which no printer has.
constexpr std::string_view kExampleAddress = "192.0.2.20";

bool looks_like_ipv6(std::string_view host) {
  return std::count(host.begin(), host.end(), ':') >= 2 &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return is_hex_digit(c) || c == ':' || c == '.';
         });
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The port that `digits` give, or none when they are not decimal digits
// alone or give a number above 65535.
std::optional<std::uint32_t> port_number(std::string_view digits) {
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), is_ascii_digit))
    return std::nullopt;
  std::uint32_t value = 0;
  for (const char digit : digits) {
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    if (value > 65535) return std::nullopt;
  }
  return value;
}

// An address with a space or tab before or after it: the URL's host cannot
// hold one.
Hint blank_hint(std::string_view ip_addr) {
  const bool leading = !ip_addr.empty() && is_blank(ip_addr.front());
  const bool trailing = !ip_addr.empty() && is_blank(ip_addr.back());
  if (!leading && !trailing) return std::nullopt;
  const auto blank_name = [](char blank) {
    return blank == ' ' ? std::string("a space") : std::string("a tab");
  };
  std::string where;
  if (leading && trailing && ip_addr.front() == ip_addr.back()) {
    where = "begins and ends with " + blank_name(ip_addr.front());
  } else if (leading && trailing) {
    where = "begins with " + blank_name(ip_addr.front()) + " and ends with " +
            blank_name(ip_addr.back());
  } else if (leading) {
    where = "begins with " + blank_name(ip_addr.front());
  } else {
    where = "ends with " + blank_name(ip_addr.back());
  }
  const std::size_t begin = ip_addr.find_first_not_of(" \t");
  const std::string_view trimmed =
      begin == std::string_view::npos
          ? std::string_view()
          : ip_addr.substr(begin, ip_addr.find_last_not_of(" \t") + 1 - begin);
  return "ip_addr (\"" + shown_address(ip_addr) + "\") " + where +
         ", which no address holds: write ip_addr = \"" +
         (trimmed.empty() ? std::string(kExampleAddress)
                          : shown_address(trimmed)) +
         "\"";
}

// A port after the host of `authority` that is not a number, or is above
// 65535. `host` is the authority's host and port, after any user
// information.
Hint port_hint(std::string_view authority, std::string_view host) {
  std::size_t colon = std::string_view::npos;
  if (host.starts_with('[')) {
    const std::size_t bracket = host.find(']');
    if (bracket != std::string_view::npos && bracket + 1 < host.size() &&
        host[bracket + 1] == ':')
      colon = bracket + 1;
  } else if (std::count(host.begin(), host.end(), ':') == 1) {
    colon = host.find(':');
  }
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view port = host.substr(colon + 1);
  // An empty port is the default port, as in "printer.lan:".
  if (port.empty() || port_number(port)) return std::nullopt;
  const std::string example =
      shown(authority.substr(0, authority.size() - port.size())) + "8080";
  if (std::all_of(port.begin(), port.end(), is_ascii_digit)) {
    return "the port in ip_addr (" + shown(port) + " in \"" + shown(authority) +
           "\") is above 65535, the highest port there is: check the "
           "printer's port";
  }
  return "the port in ip_addr (\"" + shown(port) + "\" in \"" +
         shown(authority) +
         "\") is not a number: a port is written in digits, such as \"" +
         example + "\", or left out for port 80";
}

// What `rest`, the part of an address after what kept it from naming a
// host, holds before any path: what to write in ip_addr, password masked.
std::string address_meant(std::string_view rest) {
  const std::string masked = mask_password(rest);
  const std::string_view authority =
      std::string_view(masked).substr(0, masked.find_first_of("/?#"));
  return authority.empty() ? std::string(kExampleAddress) : shown(authority);
}

// An address that names no host of its own, which nothing is sent to.
Hint hostless_hint(const HostlessAddress& address) {
  using Shape = HostlessAddress::Shape;
  const std::string meant = address_meant(address.rest);
  switch (address.shape) {
    case Shape::kEmpty:
      return "ip_addr is empty: write the printer's address, such as "
             "ip_addr = \"" +
             std::string(kExampleAddress) + "\"";
    case Shape::kBlank:
      return std::nullopt;  // told by blank_hint
    case Shape::kSlash:
      return "ip_addr begins with \"" + shown(address.prefix) +
             "\", so it names no host: write the printer's address alone, "
             "such as ip_addr = \"" +
             meant + "\"";
    case Shape::kScheme:
    case Shape::kSchemeWithoutColon:
      break;
  }
  return "ip_addr takes no scheme (vandrel adds http://): write ip_addr = \"" +
         meant + "\"";
}

// "http:127.0.0.1:8081": a scheme and its colon without the slashes, which
// leaves a host named http with a port that is no port.
Hint bare_scheme_hint(std::string_view masked) {
  for (const std::string_view scheme : {"http:", "https:"}) {
    if (masked.size() <= scheme.size() ||
        !equals_ignoring_ascii_case(masked.substr(0, scheme.size()), scheme))
      continue;
    const std::string_view rest = masked.substr(scheme.size());
    const std::string_view digits = rest.substr(0, rest.find_first_of("/?#"));
    if (std::all_of(digits.begin(), digits.end(), is_ascii_digit))
      return std::nullopt;  // a host named http, and its port
    return "ip_addr takes no scheme (vandrel adds http://): write ip_addr = "
           "\"" +
           address_meant(rest) + "\"";
  }
  return std::nullopt;
}

// An IPv6 address with a zone index ("fe80::1%eth0"), which has no place in
// a URL, with brackets or without.
Hint zone_hint(std::string_view host) {
  std::string_view address = host;
  if (address.starts_with('[')) address = address.substr(1);
  const std::size_t percent = address.find('%');
  if (percent == std::string_view::npos ||
      !looks_like_ipv6(address.substr(0, percent)))
    return std::nullopt;
  const std::string_view zone =
      address.substr(percent, address.find(']') - percent);
  return "ip_addr holds an IPv6 address with a zone index (\"" + shown(zone) +
         "\"), which no URL can carry: give the printer's IPv4 address, or a "
         "global IPv6 address of it in brackets";
}

// "127.0.0.1::8081", "127.0.0.1;8081", "127.0.0.1 8081": an IPv4 address and
// a port with something else than one colon between them.
Hint port_separator_hint(std::string_view authority, std::string_view host) {
  std::size_t end = 0;
  while (end < host.size() && (is_ascii_digit(host[end]) || host[end] == '.'))
    ++end;
  const std::string_view address = host.substr(0, end);
  if (std::count(address.begin(), address.end(), '.') != 3 ||
      !parse_ipv4(address))
    return std::nullopt;
  std::size_t port_start = end;
  while (port_start < host.size() && !is_ascii_alphanumeric(host[port_start]))
    ++port_start;
  const std::string_view between = host.substr(end, port_start - end);
  const std::string_view port = host.substr(port_start);
  if (between.empty() || between == ":" || !port_number(port).value_or(0))
    return std::nullopt;
  const std::string_view user =
      authority.substr(0, authority.size() - host.size());
  const std::string meant =
      shown(user) + std::string(address) + ":" + std::string(port);
  return "ip_addr (\"" + shown(authority) + "\") puts \"" + shown(between) +
         "\" between the address and the port, where one colon goes: write "
         "ip_addr = \"" +
         meant + "\"";
}

}  // namespace

// The address is read with its password masked, so that no part of a
// password shows, whatever it holds.
Hint address_hint(std::string_view ip_addr) {
  if (const std::optional<HostlessAddress> hostless =
          hostless_address(ip_addr)) {
    if (Hint hint = hostless_hint(*hostless)) return hint;
  }
  if (Hint blank = blank_hint(ip_addr)) return blank;
  const std::string masked = mask_password(ip_addr);
  if (Hint bare = bare_scheme_hint(masked)) return bare;
  const std::size_t path = masked.find_first_of("/?#");
  const std::string_view authority = std::string_view(masked).substr(0, path);
  if (path != std::string_view::npos) {
    return "ip_addr holds a path (\"" + shown(masked.substr(path)) +
           "\"): it takes a host and an optional port only, such as \"" +
           (authority.empty() ? std::string(kExampleAddress)
                              : shown(authority)) +
           "\"";
  }
  const std::size_t at = authority.rfind('@');
  const std::string_view host =
      at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (Hint zone = zone_hint(host)) return zone;
  if (Hint separator = port_separator_hint(authority, host)) return separator;
  if (!host.starts_with('[') && looks_like_ipv6(host)) {
    std::string hint = "an IPv6 address in ip_addr goes in brackets: \"[" +
                       shown(host) + "]\", or \"[" + shown(host) +
                       "]:8080\" with a port";
    // "::1:8080": the last group may be meant as the port.
    const std::size_t last_colon = host.rfind(':');
    const std::string_view last_group = host.substr(last_colon + 1);
    const std::string_view before = host.substr(0, last_colon);
    if (port_number(last_group).value_or(0) > 0 &&
        parse_ipv6(before).has_value()) {
      hint += ", or \"[" + shown(before) + "]:" + std::string(last_group) +
              "\" if " + std::string(last_group) + " is the port";
    }
    return hint;
  }
  return port_hint(authority, host);
}

}  // namespace vandrel
