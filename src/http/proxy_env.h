// The proxy for a request as the usual environment variables choose it:
// http_proxy, https_proxy, all_proxy and no_proxy, each also in upper case,
// the lower-case name first; under a CGI web server, upper-case HTTP_PROXY is
// not the user's (see choose_proxy). The client matches no_proxy itself, so
// that it knows whether a request goes through the proxy before it is sent.
#ifndef VANDREL_HTTP_PROXY_ENV_H_
#define VANDREL_HTTP_PROXY_ENV_H_

#include <functional>
#include <string>
#include <string_view>

namespace vandrel {

struct ProxyChoice {
  std::string proxy;     // the proxy's address; empty for a direct connection
  std::string variable;  // the variable that named it, as "http_proxy"
  std::string no_proxy;  // hosts that are reached directly all the same
};

// Returns the value of an environment variable, or nullptr when it is unset.
using EnvLookup = std::function<const char*(const char* name)>;

// Returns the proxy for a URL of `scheme` ("http" or "https"): the scheme's own
// variable, else all_proxy; a variable that is set but empty counts as unset.
// When REQUEST_METHOD is set, as a CGI web server sets it for the programs it
// runs, upper-case HTTP_PROXY is ignored: such a server fills it from the
// request's "Proxy" header, so that whoever sends the request would choose
// the proxy and receive the API key.
ProxyChoice choose_proxy(std::string_view scheme, const EnvLookup& lookup);

// True when `no_proxy` says that `host` (as a URL serializes it: a lower-case
// domain, dotted IPv4 or [IPv6]) is reached without the proxy. The list is
// split at commas and blanks; "*" matches every host; a domain entry matches
// the host itself and the names under it, a leading dot and ASCII case aside;
// an address entry, or one in CIDR form ("10.0.0.0/8", "fd00::/8"), matches a
// host that is such an address. Names are not resolved.
bool bypasses_proxy(std::string_view no_proxy, std::string_view host);

}  // namespace vandrel

#endif  // VANDREL_HTTP_PROXY_ENV_H_
