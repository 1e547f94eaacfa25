// choose_proxy: each variable in lower case, then in upper case.
#include "http/proxy_env.h"

namespace vandrel {
namespace {

// The value of `lower_name` or else of its upper-case twin; empty when neither
// is set to something.
std::string lookup_either_case(const EnvLookup& lookup,
                               std::string_view lower_name) {
  std::string name(lower_name);
  if (const char* value = lookup(name.c_str()); value && *value) return value;
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (const char* value = lookup(name.c_str()); value && *value) return value;
  return {};
}

}  // namespace

ProxyChoice choose_proxy(std::string_view scheme, const EnvLookup& lookup) {
  ProxyChoice choice;
  if (scheme == "http") {
    choice.proxy = lookup_either_case(lookup, "http_proxy");
  } else if (scheme == "https") {
    choice.proxy = lookup_either_case(lookup, "https_proxy");
  }
  if (choice.proxy.empty())
    choice.proxy = lookup_either_case(lookup, "all_proxy");
  choice.no_proxy = lookup_either_case(lookup, "no_proxy");
  return choice;
}

}  // namespace vandrel
