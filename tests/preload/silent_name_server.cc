// Preloaded into vandrel by the tests to stand for a name server that does
// not answer, without asking one: a lookup of a name waits 2.5 s and ends as
// the system resolver ends when no server answered (EAI_AGAIN). The tests
// set the resolver's time-out to 1 s (RES_OPTIONS), which the wait outlasts,
// as the resolver's own waits do. Address literals resolve at once, as they
// need no name server.
#include <time.h>

#include "numeric_lookup.h"

extern "C" int getaddrinfo(const char* node, const char* service,
                           const addrinfo* hints, addrinfo** result) {
  const int found = numeric_lookup(node, service, hints, result);
  if (found != EAI_NONAME) return found;
  timespec wait{2, 500'000'000};
  while (nanosleep(&wait, &wait) != 0) {
  }
  return EAI_AGAIN;
}
