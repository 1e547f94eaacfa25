// Preloaded into vandrel by the tests to stand for a machine whose resolver
// knows no names, without asking a name server: only address literals
// resolve. Part of no_network too.
#include "numeric_lookup.h"

extern "C" int getaddrinfo(const char* node, const char* service,
                           const addrinfo* hints, addrinfo** result) {
  return numeric_lookup(node, service, hints, result);
}
