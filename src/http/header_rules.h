// What may go out in a request head: header names and values that cannot
// start a header of their own, and the header lines of a hop in the order
// they are sent.
#ifndef VANDREL_HTTP_HEADER_RULES_H_
#define VANDREL_HTTP_HEADER_RULES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/hop.h"

namespace vandrel {

// True when `value` holds only tabs and the bytes 0x20-0x7E and 0x80-0xFF.
bool is_valid_header_value(std::string_view value);

// True when `name` is a non-empty token of the HTTP grammar.
bool is_valid_header_name(std::string_view name);

// Returns why `headers` cannot be sent, for the first header that cannot, e.g.
// "the value of header `X-Api-Key` holds the byte 0x0a, which a header value
// cannot hold"; or nothing when all of them can.
std::optional<std::string> header_fault(const std::vector<HttpHeader>& headers);

// Returns the header lines of `hop` for curl, in the order they go out:
// "host" (curl's own "Host" is dropped: it is written with a capital letter),
// "accept: */*", the authorization of the address, the caller's headers with
// names in lower case and one "content-length" of the true body size in the
// place of the caller's (none without a body), then an empty "Expect" (the
// printer never answers 100-continue) and an empty "Proxy-Connection" (not a
// standard header). A blank value is written "name;", curl's form for it.
std::vector<std::string> header_lines(const Hop& hop);

}  // namespace vandrel

#endif  // VANDREL_HTTP_HEADER_RULES_H_
