// choose_proxy: each variable in lower case, then in upper case, except
// HTTP_PROXY under CGI; bypasses_proxy: the no_proxy list, entry by entry.
#include "http/proxy_env.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/ascii.h"
#include "url/ip_address.h"

namespace vandrel {
namespace {

// The variable of `lower_name` or else, unless `lower_only`, of its
// upper-case twin that is set to something: its name and value; empty when
// neither is.
struct Variable {
  std::string name;
  std::string value;
};
Variable lookup_either_case(const EnvLookup& lookup,
                            std::string_view lower_name,
                            bool lower_only = false) {
  std::string name(lower_name);
  if (const char* value = lookup(name.c_str()); value && *value)
    return {std::move(name), value};
  if (lower_only) return {};
  name = ascii_upper(name);
  if (const char* value = lookup(name.c_str()); value && *value)
    return {std::move(name), value};
  return {};
}

// An IPv4 or IPv6 address as 16 bytes, IPv4 in the first four, and how many
// of them count.
struct IpBytes {
  std::array<std::uint8_t, 16> bytes{};
  int bits = 0;  // 32 or 128
};

// `text` ("127.0.0.1", "::1" or "[::1]") as an address; nullopt when it is
// none.
std::optional<IpBytes> ip_bytes(std::string_view text) {
  IpBytes ip;
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.find(':') != std::string_view::npos) {
    const auto v6 = parse_ipv6(text);
    if (!v6) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i) {
      ip.bytes[2 * i] = static_cast<std::uint8_t>((*v6)[i] >> 8);
      ip.bytes[2 * i + 1] = static_cast<std::uint8_t>((*v6)[i] & 0xFF);
    }
    ip.bits = 128;
    return ip;
  }
  if (text.empty() || !ends_in_number(text)) return std::nullopt;
  const auto v4 = parse_ipv4(text);
  if (!v4) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i)
    ip.bytes[i] = static_cast<std::uint8_t>(*v4 >> (24 - 8 * i));
  ip.bits = 32;
  return ip;
}

// True when the first `prefix` bits of `a` and `b` agree.
bool same_prefix(const IpBytes& a, const IpBytes& b, int prefix) {
  for (int bit = 0; bit < prefix; ++bit) {
    const auto byte = static_cast<std::size_t>(bit / 8);
    const int mask = 0x80 >> (bit % 8);
    if ((a.bytes[byte] & mask) != (b.bytes[byte] & mask)) return false;
  }
  return true;
}

bool entry_matches(std::string_view entry, std::string_view host,
                   const std::optional<IpBytes>& host_ip) {
  if (host_ip) {
    int prefix = host_ip->bits;
    if (const std::size_t slash = entry.find('/');
        slash != std::string_view::npos) {
      const std::string_view digits = entry.substr(slash + 1);
      if (digits.empty() || digits.size() > 3) return false;
      prefix = 0;
      for (const char c : digits) {
        if (!is_ascii_digit(c)) return false;
        prefix = prefix * 10 + (c - '0');
      }
      entry = entry.substr(0, slash);
    }
    const auto entry_ip = ip_bytes(entry);
    return entry_ip && entry_ip->bits == host_ip->bits &&
           prefix <= host_ip->bits && same_prefix(*entry_ip, *host_ip, prefix);
  }
  if (entry.front() == '.') entry.remove_prefix(1);
  if (!entry.empty() && entry.back() == '.') entry.remove_suffix(1);
  if (entry.empty() || entry.size() > host.size()) return false;
  const std::string_view tail = host.substr(host.size() - entry.size());
  return equals_ignoring_ascii_case(tail, entry) &&
         (tail.size() == host.size() ||
          host[host.size() - entry.size() - 1] == '.');
}

}  // namespace

bool bypasses_proxy(std::string_view no_proxy, std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::optional<IpBytes> host_ip = ip_bytes(host);
  while (!no_proxy.empty()) {
    const std::size_t end = no_proxy.find_first_of(", \t");
    const std::string_view entry = no_proxy.substr(0, end);
    no_proxy.remove_prefix(end == std::string_view::npos ? no_proxy.size()
                                                         : end + 1);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry_matches(entry, host, host_ip)) return true;
  }
  return false;
}

ProxyChoice choose_proxy(std::string_view scheme, const EnvLookup& lookup) {
  Variable proxy;
  if (scheme == "http") {
    // Set at all, even empty, REQUEST_METHOD marks a CGI program. The server
    // passes each request header as HTTP_ and its name, so of the variables
    // read here only HTTP_PROXY can come from a request ("Proxy: ...").
    const bool under_cgi = lookup("REQUEST_METHOD") != nullptr;
    proxy = lookup_either_case(lookup, "http_proxy", under_cgi);
  } else if (scheme == "https") {
    proxy = lookup_either_case(lookup, "https_proxy");
  }
  if (proxy.value.empty()) proxy = lookup_either_case(lookup, "all_proxy");
  ProxyChoice choice;
  choice.proxy = std::move(proxy.value);
  choice.variable = std::move(proxy.name);
  choice.no_proxy = lookup_either_case(lookup, "no_proxy").value;
  return choice;
}

}  // namespace vandrel
