// The proxy for a request as the usual environment variables choose it:
// http_proxy, https_proxy, all_proxy and no_proxy, each also in upper case,
// the lower-case name first; under a CGI web server, upper-case HTTP_PROXY is
// not the user's (see choose_proxy).
#ifndef VANDREL_HTTP_PROXY_ENV_H_
#define VANDREL_HTTP_PROXY_ENV_H_

#include <functional>
#include <string>
#include <string_view>

namespace vandrel {

struct ProxyChoice {
  std::string proxy;     // the proxy's address; empty for a direct connection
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

}  // namespace vandrel

#endif  // VANDREL_HTTP_PROXY_ENV_H_
