// For the preloaded stand-ins of the system resolver: the real getaddrinfo,
// asked to take address literals only, which needs no name server.
#ifndef VANDREL_TESTS_PRELOAD_NUMERIC_LOOKUP_H_
#define VANDREL_TESTS_PRELOAD_NUMERIC_LOOKUP_H_

#include <dlfcn.h>
#include <netdb.h>

// Returns the real getaddrinfo's answer for `node` as an address literal:
// EAI_NONAME for a name.
inline int numeric_lookup(const char* node, const char* service,
                          const addrinfo* hints, addrinfo** result) {
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real_lookup =
      reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (real_lookup == nullptr) return EAI_FAIL;
  addrinfo numeric{};
  if (hints != nullptr) numeric = *hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  const int found = real_lookup(node, service, &numeric, result);
  return found == EAI_FAIL ? EAI_NONAME : found;
}

#endif  // VANDREL_TESTS_PRELOAD_NUMERIC_LOOKUP_H_
