// The host of an http or https URL: the URL Standard's host parser for special
// URLs. A domain that is not ASCII goes through UTS #46 ToASCII
// (text/uts46.h); ICU is loaded only for such a domain.
#ifndef VANDREL_URL_URL_HOST_H_
#define VANDREL_URL_URL_HOST_H_

#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel {

// The failure for a host that is not ASCII when the ICU module, which maps it
// to ASCII, cannot be loaded (icu_module() says why).
inline constexpr std::string_view kIcuModuleUnavailable =
    "ICU-module-unavailable";

// Parses the host text of a special URL (still percent-encoded, not empty) and
// returns its serialization: a lower-case ASCII domain, a dotted-decimal IPv4
// address or a bracketed IPv6 address. On failure returns the name of the
// validation error, e.g. "domain-to-ASCII" or "IPv6-unclosed", or, for a
// domain that is not ASCII when the ICU module cannot be loaded,
// kIcuModuleUnavailable.
tl::expected<std::string, std::string_view> parse_host(std::string_view input);

}  // namespace vandrel

#endif  // VANDREL_URL_URL_HOST_H_
