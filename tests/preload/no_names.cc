// Preloaded into vandrel by the tests to stand for a machine whose resolver
// knows no names, without asking a name server: only address literals
// resolve. Part of no_network too.
#include <dlfcn.h>
#include <netdb.h>

extern "C" int getaddrinfo(const char* node, const char* service,
                           const addrinfo* hints, addrinfo** result) {
  using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto real_lookup =
      reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (real_lookup == nullptr) return EAI_FAIL;
  addrinfo numeric{};
  if (hints != nullptr) numeric = *hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  const int found = real_lookup(node, service, &numeric, result);
  return found == EAI_NONAME || found == EAI_FAIL ? EAI_NONAME : found;
}
