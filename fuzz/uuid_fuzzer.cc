// Fuzzes the FILE_ID conversion: any text either becomes a UUID whose canonical
// text holds the same digits and parses back to it, or is refused with a
// reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/uuid.h"
#include "fuzz_check.h"

namespace {

using vandrel::fuzzing::check;

bool is_canonical(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// The hexadecimal digits of `text` in lower case, in order, after the URN
// prefix (whose "d" is a digit too).
std::string lower_digits(std::string_view text) {
  constexpr std::string_view kUrnPrefix = "urn:uuid:";
  if (text.substr(0, kUrnPrefix.size()) == kUrnPrefix) {
    text.remove_prefix(kUrnPrefix.size());
  }
  std::string digits;
  for (char c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) digits += c;
  }
  return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text = vandrel::fuzzing::as_text(data, size);
  const auto uuid = vandrel::parse_uuid(text);
  if (!uuid) {
    check(!uuid.error().empty(), "a refused FILE_ID has a reason", text);
    return 0;
  }
  check(size == 32 || size == 36 || size == 38 || size == 45,
        "an accepted FILE_ID has the length of one of the four forms", text);

  const std::string canonical = vandrel::to_string(*uuid);
  check(is_canonical(canonical), "a UUID prints in canonical form", canonical);
  std::string canonical_digits = canonical;
  std::erase(canonical_digits, '-');
  check(canonical_digits == lower_digits(text),
        "the canonical text holds the digits of the FILE_ID", canonical);

  const auto again = vandrel::parse_uuid(canonical);
  check(again.has_value(), "the canonical text parses", canonical);
  check(*again == *uuid, "the canonical text parses back to the same UUID",
        canonical);
  return 0;
}
