// A UUID: 128 bits, with its canonical text form, the four text forms that the
// command line accepts, and fresh random version-4 values from the operating
// system.
#ifndef VANDREL_BASE_UUID_H_
#define VANDREL_BASE_UUID_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace vandrel {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  friend bool operator==(const Uuid&, const Uuid&) = default;
};

// Returns the canonical text: 36 characters, lower-case hexadecimal digits in
// groups of 8, 4, 4, 4 and 12 joined by hyphens.
std::string to_string(const Uuid& uuid);

// Parses the simple (32 digits), hyphenated (36), braced (38) or URN (45) form,
// digits in either case, any 128-bit value. On failure returns the first reason
// that applies, in this order: an invalid character (after one "{...}" or
// "urn:uuid:" wrapping is removed; its position counts bytes from 1 in the
// whole text), a bare run of digits of the wrong length, a hyphenated form
// with other than 5 groups, a group of the wrong length. E.g. "invalid length:
// expected length 32 for simple format, found 3".
tl::expected<Uuid, std::string> parse_uuid(std::string_view text);

// Returns a version-4 UUID made from the operating system's random source, or
// the errno of the failure to get random bytes.
tl::expected<Uuid, int> new_random_uuid();

}  // namespace vandrel

#endif  // VANDREL_BASE_UUID_H_
