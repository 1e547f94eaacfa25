// Addresses as the tool shows them: the password of a URL's or an address's
// user information replaced by "***", so that no line on a terminal, in a
// log or in a bug report carries it.
#ifndef VANDREL_BASE_PASSWORD_MASK_H_
#define VANDREL_BASE_PASSWORD_MASK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

// Returns `address` (a URL, a proxy variable's value or an ip_addr, with or
// without a scheme, parsed or not) with the password of its user information
// replaced by "***": "http://user:***@host:3128". The user information is
// taken to run to the last "@", since a password may hold "/", "?", "#" or
// "@" and the text need not be a valid URL; the name before the first ":" is
// kept. Text without "@", or with a name and no ":", comes back unchanged.
std::string mask_password(std::string_view address);

// Returns the length of the "scheme://" that `address` begins with (a letter,
// then letters, digits, "+", "-" or "."), or 0 when it begins with none.
std::size_t scheme_prefix_length(std::string_view address);

}  // namespace vandrel

#endif  // VANDREL_BASE_PASSWORD_MASK_H_
