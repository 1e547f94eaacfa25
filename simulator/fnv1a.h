// FNV-1a 64-bit hashing, which the server uses to record a digest of every
// request body so that tests can check large uploads without keeping them.
#ifndef VANDREL_SIMULATOR_FNV1A_H_
#define VANDREL_SIMULATOR_FNV1A_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel::sim {

// An FNV-1a 64 hash fed piece by piece; the empty input hashes to the offset
// basis cbf29ce484222325.
class Fnv1a64 {
 public:
  void update(std::string_view bytes);
  std::uint64_t value() const { return hash_; }
  // The value as 16 lower-case hexadecimal digits.
  std::string hex() const;

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325;
};

// Returns the FNV-1a 64 hash of `bytes` as 16 lower-case hexadecimal digits,
// the form of ReceivedRequest::body_digest.
std::string fnv1a64_hex(std::string_view bytes);

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_FNV1A_H_
