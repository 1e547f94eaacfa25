// choose_proxy: each variable in lower case, then in upper case, except
// HTTP_PROXY under CGI.
#include "http/proxy_env.h"

#include "base/ascii.h"

namespace vandrel {
namespace {

// The value of `lower_name` or else, unless `lower_only`, of its upper-case
// twin; empty when neither is set to something.
std::string lookup_either_case(const EnvLookup& lookup,
                               std::string_view lower_name,
                               bool lower_only = false) {
  const std::string name(lower_name);
  if (const char* value = lookup(name.c_str()); value && *value) return value;
  if (lower_only) return {};
  if (const char* value = lookup(ascii_upper(name).c_str()); value && *value)
    return value;
  return {};
}

}  // namespace

ProxyChoice choose_proxy(std::string_view scheme, const EnvLookup& lookup) {
  ProxyChoice choice;
  if (scheme == "http") {
    // Set at all, even empty, REQUEST_METHOD marks a CGI program. The server
    // passes each request header as HTTP_ and its name, so of the variables
    // read here only HTTP_PROXY can come from a request ("Proxy: ...").
    const bool under_cgi = lookup("REQUEST_METHOD") != nullptr;
    choice.proxy = lookup_either_case(lookup, "http_proxy", under_cgi);
  } else if (scheme == "https") {
    choice.proxy = lookup_either_case(lookup, "https_proxy");
  }
  if (choice.proxy.empty())
    choice.proxy = lookup_either_case(lookup, "all_proxy");
  choice.no_proxy = lookup_either_case(lookup, "no_proxy");
  return choice;
}

}  // namespace vandrel
