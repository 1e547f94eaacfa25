// Preloaded into vandrel by the tests to stand for a machine without a
// network, without a packet leaving it: no host name resolves (only address
// literals do, which needs no name server), and no address can be reached.
#include <dlfcn.h>
#include <errno.h>
#include <netdb.h>
#include <sys/socket.h>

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

extern "C" int connect(int, const sockaddr*, socklen_t) {
  errno = ENETUNREACH;
  return -1;
}
