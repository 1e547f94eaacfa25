// Preloaded into vandrel by the tests to stand for a name server that
// answers every lookup of a name with a failure (SERVFAIL), without asking
// one: the system resolver then ends at once with EAI_AGAIN. Address
// literals resolve, as they need no name server.
#include "numeric_lookup.h"

extern "C" int getaddrinfo(const char* node, const char* service,
                           const addrinfo* hints, addrinfo** result) {
  const int found = numeric_lookup(node, service, hints, result);
  return found == EAI_NONAME ? EAI_AGAIN : found;
}
