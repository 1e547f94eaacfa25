// FNV-1a 64: xor each byte into the hash, then multiply by the FNV prime.
#include "fnv1a.h"

#include <cstdio>

namespace vandrel::sim {

void Fnv1a64::update(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x100000001b3;
  for (const char byte : bytes) {
    hash_ ^= static_cast<unsigned char>(byte);
    hash_ *= kPrime;
  }
}

std::string Fnv1a64::hex() const {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(hash_));
  return digits;
}

std::string fnv1a64_hex(std::string_view bytes) {
  Fnv1a64 hash;
  hash.update(bytes);
  return hash.hex();
}

}  // namespace vandrel::sim
