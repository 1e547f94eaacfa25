// Fuzzes the temperature format with 32-bit floats: the text never has an
// exponent, reads back as the same float, and has no more digits than the
// shortest form that does.
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "commands/number_format.h"
#include "fuzz_check.h"

using vandrel::fuzzing::check;

namespace {

// The digits of a number without sign, point, exponent, and leading and
// trailing zeros: "-0.0250" has 2, "100" has 1, "inf" and "0" have none.
std::size_t significant_digits(std::string_view number) {
  std::string digits;
  for (char c : number) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return digits.find_last_not_of('0') - first + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size != sizeof(float)) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  const std::string text = vandrel::format_float(value);
  if (std::isnan(value)) return 0;

  check(text.find_first_of("eE") == std::string::npos,
        "the format has no exponent", text);
  check(std::signbit(value) == text.starts_with('-'),
        "exactly the negative values begin with -", text);
  if (std::isfinite(value) && std::trunc(value) == value) {
    check(text.find('.') == std::string::npos,
          "an integral value has no decimal point", text);
  }
  float read_back = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), read_back);
  check(error == std::errc() && end == text.data() + text.size(),
        "the format reads back as a float", text);
  std::uint32_t bits, read_back_bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::memcpy(&read_back_bits, &read_back, sizeof read_back_bits);
  check(bits == read_back_bits, "the format reads back as the same float",
        text);

  // No more significant digits than the shortest form that reads back, as the
  // standard library writes it in scientific form (the positional form of
  // to_chars is shortest in characters, not digits: 999999995904 for 1e12f).
  std::array<char, 64> shortest;
  const auto written =
      std::to_chars(shortest.data(), shortest.data() + shortest.size(), value,
                    std::chars_format::scientific);
  const std::string_view scientific(
      shortest.data(), static_cast<std::size_t>(written.ptr - shortest.data()));
  check(significant_digits(text) <=
            significant_digits(scientific.substr(0, scientific.find('e'))),
        "the format has the shortest digits",
        text + " against " + std::string(scientific));
  return 0;
}
