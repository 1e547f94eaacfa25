// IP addresses in URL hosts: the URL Standard's IPv4 parser (decimal, hex and
// octal parts, and the short forms with fewer than four parts), its IPv6
// parser (an embedded IPv4 tail included), and the serializers of both.
#ifndef VANDREL_URL_IP_ADDRESS_H_
#define VANDREL_URL_IP_ADDRESS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Returns true when the last label of the ASCII domain `domain` (a trailing
// dot aside) is a decimal number or "0x" with hex digits; such a host is an
// IPv4 address or nothing.
bool ends_in_number(std::string_view domain);

// Parses an ASCII domain that ends in a number. On failure returns the name of
// the validation error, e.g. "IPv4-non-numeric-part".
tl::expected<std::uint32_t, std::string_view> parse_ipv4(
    std::string_view input);

// Parses the text between the brackets of an IPv6 host. On failure returns the
// name of the validation error, e.g. "IPv6-too-few-pieces".
tl::expected<Ipv6Address, std::string_view> parse_ipv6(std::string_view input);

// Returns the dotted-decimal form, e.g. "192.168.1.20".
std::string serialize_ipv4(std::uint32_t address);

// Returns the form without brackets: the pieces in lower-case hex, the first
// longest run of two or more zero pieces written as "::".
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace vandrel

#endif  // VANDREL_URL_IP_ADDRESS_H_
