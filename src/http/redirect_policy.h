// Which replies redirect, and what the next request of the chain is: the
// method and body by the usual rules of HTTP clients, and the printer's
// credentials kept from any other origin.
#ifndef VANDREL_HTTP_REDIRECT_POLICY_H_
#define VANDREL_HTTP_REDIRECT_POLICY_H_

#include "http/hop.h"
#include "url/url.h"

namespace vandrel {

// Redirects followed in a row; one more ends the request with a failure.
inline constexpr int kMaxRedirects = 9;

// True for the statuses that redirect when the reply has a Location: 301,
// 302, 303, 307 and 308.
bool is_redirect_status(long status);

// True when `a` and `b` have the same scheme, host and port (the default port
// of the scheme when none is given).
bool same_origin(const Url& a, const Url& b);

// Turns `hop` into the request that a redirect with `status` to `target` asks
// for: 301 and 302 turn a POST into a GET, 303 turns anything but a GET into
// one, each without its body; another origin gets neither the API key nor any
// authorization or cookie; user information in `target` becomes the
// authorization.
void follow_redirect(Hop& hop, long status, Url target);

}  // namespace vandrel

#endif  // VANDREL_HTTP_REDIRECT_POLICY_H_
