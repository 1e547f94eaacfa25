// The host of an http or https URL: the URL Standard's host parser for special
// URLs. A domain that is not ASCII goes through ICU's UTS #46 ToASCII; ICU is
// called only for such a domain.
#ifndef VANDREL_URL_URL_HOST_H_
#define VANDREL_URL_URL_HOST_H_

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel {

// Parses the host text of a special URL (still percent-encoded, not empty) and
// returns its serialization: a lower-case ASCII domain, a dotted-decimal IPv4
// address or a bracketed IPv6 address. On failure returns the name of the
// validation error, e.g. "domain-to-ASCII" or "IPv6-unclosed".
tl::expected<std::string, std::string_view> parse_host(std::string_view input);

// UTS #46 ToASCII through ICU with the URL Standard's options: CheckBidi and
// CheckJoiners on, nontransitional, UseSTD3ASCIIRules, CheckHyphens and
// VerifyDnsLength off. Returns the ASCII domain, or nullopt when ToASCII
// records an error that these options count.
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace vandrel

#endif  // VANDREL_URL_URL_HOST_H_
