// A host name looked up through the system resolver on a thread of its own,
// so that the client can bound the wait, tell a person that it is looking
// the name up, and learn from the resolver why a name did not resolve: a
// name server that did not answer, one that answered with a failure, or a
// name that does not exist.
#ifndef VANDREL_HTTP_NAME_LOOKUP_H_
#define VANDREL_HTTP_NAME_LOOKUP_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace vandrel {

class NameLookup {
 public:
  enum class Outcome {
    kPending,     // no answer yet
    kFound,       // addresses() holds at least one address
    kNoSuchName,  // the resolver says the name does not exist
    // EAI_AGAIN after the resolver had waited out its time-out for a reply:
    // no name server answered.
    kNoAnswer,
    // EAI_AGAIN sooner than that: a name server answered, with a failure
    // (SERVFAIL, REFUSED), or could not be reached.
    kServerFailed,
    kFailed,  // another failure, described by failure()
  };

  // Starts looking up `host` (a domain, as a URL serializes it) for TCP to
  // `port`. Throws std::system_error when no thread can be started.
  NameLookup(const std::string& host, std::uint16_t port);
  // A lookup still running goes on by itself, and its answer is dropped:
  // the system resolver cannot be interrupted.
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Waits at most `wait` for the answer. Returns the outcome by then.
  Outcome wait_for(std::chrono::milliseconds wait);

  // The addresses found, comma-separated, IPv6 in brackets, in the
  // resolver's order (curl's CURLOPT_RESOLVE form); empty unless kFound.
  const std::string& addresses() const { return addresses_; }
  // The resolver's words for kFailed.
  const std::string& failure() const { return failure_; }

  // What the lookup's thread shares with the client, which may have let go
  // of it before the thread ends.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::string addresses_;
  std::string failure_;
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_NAME_LOOKUP_H_
