// The Basic authorization (RFC 7617) that the user information of an address
// stands for: the percent-decoded name and password, joined by a colon, in
// base64.
#ifndef VANDREL_HTTP_BASIC_AUTH_H_
#define VANDREL_HTTP_BASIC_AUTH_H_

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace vandrel {

// Returns "Basic " and the credentials of `url` (decoded by percent_decode
// of url.h), or nothing when it has
// neither a user name nor a password.
std::optional<std::string> basic_authorization(const Url& url);

// Returns the base64 form of `bytes` (RFC 4648, with padding).
std::string base64(std::string_view bytes);

}  // namespace vandrel

#endif  // VANDREL_HTTP_BASIC_AUTH_H_
