// The host parser for special URLs. A domain that is not ASCII goes through
// UTS #46, in the ICU module; a host that the module is needed for but cannot
// be loaded for fails with kIcuModuleUnavailable.
#include "url/url_host.h"

#include <utility>

#include "base/ascii.h"
#include "text/icu_loader.h"
#include "text/uts46.h"
#include "url/ip_address.h"
#include "url/percent_encoding.h"

namespace vandrel {
namespace {

bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte == 0x7F) return true;
  constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
  return kForbidden.find(c) != std::string_view::npos;
}

tl::unexpected<std::string_view> error(std::string_view name) {
  return tl::unexpected<std::string_view>(name);
}

}  // namespace

tl::expected<std::string, std::string_view> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return error("IPv6-unclosed");
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return error(address.error());
    return "[" + serialize_ipv6(*address) + "]";
  }

  std::string domain = percent_decode(input);
  if (is_ascii(domain)) {
    // An ASCII domain is only lower-cased, whatever UTS #46 would say of it
    // (the Standard keeps e.g. "xn--8i7caa" for compatibility with the web).
    domain = ascii_lower(domain);
  } else {
    auto ascii = uts46_to_ascii(domain);
    if (!ascii) {
      if (!icu_module()) return error(kIcuModuleUnavailable);
      return error("domain-to-ASCII");
    }
    domain = std::move(*ascii);
  }
  // The forbidden code points are the part of the strict check that a lenient
  // parse still enforces; the Standard files them under domain-to-ASCII.
  if (domain.empty()) return error("domain-to-ASCII");
  for (const char c : domain) {
    if (is_forbidden_domain_code_point(c)) return error("domain-to-ASCII");
  }

  if (ends_in_number(domain)) {
    const auto address = parse_ipv4(domain);
    if (!address) return error(address.error());
    return serialize_ipv4(*address);
  }
  return domain;
}

}  // namespace vandrel
