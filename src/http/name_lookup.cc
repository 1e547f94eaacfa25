// getaddrinfo on a detached thread, its answer handed over under a mutex.
#include "http/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/signals_blocked.h"

namespace vandrel {

struct NameLookup::Shared {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  int code = 0;  // getaddrinfo's
  // For EAI_AGAIN: the lookup took at least the resolver's time-out for one
  // reply, so that it gave up waiting rather than hearing a failure.
  bool waited_out = false;
  std::string addresses;
};

namespace {

// The addresses of `found` as curl takes them, each once.
std::string address_list(const addrinfo* found) {
  std::string list;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    std::string address;
    if (at->ai_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(at->ai_addr);
      if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) == nullptr)
        continue;
      address = text;
    } else if (at->ai_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(at->ai_addr);
      if (inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) == nullptr)
        continue;
      address = "[" + std::string(text) + "]";
    } else {
      continue;
    }
    // The commas around both strings make only whole entries match: an address ending in `.1` is
    // not taken for a duplicate of one ending in `.12`.
    if (("," + list + ",").find("," + address + ",") != std::string::npos)
      continue;
    if (!list.empty()) list += ',';
    list += address;
  }
  return list;
}

// The time that the system resolver waits for a reply before it asks again
// or gives up (resolv.conf's "options timeout:", RES_OPTIONS).
std::chrono::seconds resolver_timeout() {
  struct __res_state state = {};
  if (res_ninit(&state) != 0) return std::chrono::seconds(RES_TIMEOUT);
  const std::chrono::seconds timeout(state.retrans > 0 ? state.retrans
                                                       : RES_TIMEOUT);
  res_nclose(&state);
  return timeout;
}

void look_up(const std::shared_ptr<NameLookup::Shared>& shared,
             const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const auto started = std::chrono::steady_clock::now();
  const int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  // getaddrinfo says EAI_AGAIN both when no name server answered and when
  // one answered with a failure; only the first takes a whole time-out.
  const bool waited_out =
      code == EAI_AGAIN &&
      std::chrono::steady_clock::now() - started >= resolver_timeout();
  std::string addresses;
  try {
    if (code == 0) addresses = address_list(found);
  } catch (...) {
    // Out of memory: no address, which the client reports as a failure.
  }
  if (found != nullptr) freeaddrinfo(found);
  const std::lock_guard<std::mutex> lock(shared->mutex);
  shared->done = true;
  shared->code = code;
  shared->waited_out = waited_out;
  shared->addresses = std::move(addresses);
  shared->answered.notify_all();
}

}  // namespace

NameLookup::NameLookup(const std::string& host, std::uint16_t port)
    : shared_(std::make_shared<Shared>()) {
  // The thread starts with every signal blocked: they stay the main thread's.
  const SignalsBlocked blocked;
  std::thread(look_up, shared_, host, std::to_string(port)).detach();
}

NameLookup::~NameLookup() = default;

NameLookup::Outcome NameLookup::wait_for(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (!shared_->answered.wait_for(lock, wait, [&] { return shared_->done; }))
    return Outcome::kPending;
  switch (shared_->code) {
    case 0:
      addresses_ = shared_->addresses;
      if (!addresses_.empty()) return Outcome::kFound;
      failure_ = "no address of a kind that this machine can reach";
      return Outcome::kFailed;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return Outcome::kNoSuchName;
    case EAI_AGAIN:
      return shared_->waited_out ? Outcome::kNoAnswer : Outcome::kServerFailed;
    default:
      failure_ = gai_strerror(shared_->code);
      return Outcome::kFailed;
  }
}

}  // namespace vandrel
