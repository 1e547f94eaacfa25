// getaddrinfo on a detached thread, its answer handed over under a mutex.
#include "http/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vandrel {

// Resolves a host name with getaddrinfo on a detached thread, so that the caller can wait for the
// answer in bounded slices. The constructor starts look_up, which stores the resolver's code and
// the address list under the mutex and notifies; wait_for sleeps on the same condition and turns
// the code into an Outcome. Both sides hold a shared_ptr to this state, so it lives until the
// later of them lets go, even when the NameLookup is destroyed first.
struct NameLookup::Shared {
  std::mutex mutex;
  std::condition_variable answered;
  // Set once, together with the two fields below, which mean nothing before it is true.
  bool done = false;
  int code = 0;  // getaddrinfo's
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

void look_up(const std::shared_ptr<NameLookup::Shared>& shared,
             const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, getaddrinfo may return the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  std::string addresses;
  // An exception that left the thread's function would end the whole program.
  try {
    if (code == 0) addresses = address_list(found);
  } catch (...) {
    // Out of memory: no address, which the client reports as a failure.
  }
  if (found != nullptr) freeaddrinfo(found);
  const std::lock_guard<std::mutex> lock(shared->mutex);
  shared->done = true;
  shared->code = code;
  shared->addresses = std::move(addresses);
  shared->answered.notify_all();
}

}  // namespace

NameLookup::NameLookup(const std::string& host, std::uint16_t port)
    : shared_(std::make_shared<Shared>()) {
  // std::thread copies its arguments, so the caller's `host` need not outlive the constructor.
  std::thread(look_up, shared_, host, std::to_string(port)).detach();
}

NameLookup::~NameLookup() = default;

NameLookup::Outcome NameLookup::wait_for(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  // Testing `done` covers spurious wake-ups and an answer that came before this call, which
  // returns at once even for a wait of zero.
  if (!shared_->answered.wait_for(lock, wait, [&] { return shared_->done; }))
    return Outcome::kPending;
  switch (shared_->code) {
    case 0:
      addresses_ = shared_->addresses;
      // An empty list is a failure, so kFound comes with at least one address.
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
      return Outcome::kNoAnswer;
    default:
      failure_ = gai_strerror(shared_->code);
      return Outcome::kFailed;
  }
}

}  // namespace vandrel
