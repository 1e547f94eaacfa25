// What is wrong with the shape of a configured ip_addr, for the hints: the
// address that vandrel puts between "http://" and the request's path.
#ifndef VANDREL_HINTS_ADDRESS_HINT_H_
#define VANDREL_HINTS_ADDRESS_HINT_H_

#include <optional>
#include <string>
#include <string_view>

namespace vandrel {

// Returns the hint text (without "hint: ") for an `ip_addr` that is not a
// host and an optional port: one that begins or ends with a blank, begins
// with a scheme, holds a path, is an IPv6 address without brackets, or has a
// port that is no port; nothing for one of the right shape. No part of a
// password in the address shows.
std::optional<std::string> address_hint(std::string_view ip_addr);

}  // namespace vandrel

#endif  // VANDREL_HINTS_ADDRESS_HINT_H_
