// json_number_to_float: std::from_chars reads the number exactly, and the one
// rounding to float happens here, where an out-of-range double would make a
// plain cast undefined.
#include "printer/json_number.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace vandrel {
namespace {

// Whether a JSON number that std::from_chars found beyond the range of double
// is tiny (it rounds to zero) rather than huge: from_chars reports both alike.
bool is_underflow(std::string_view number) {
  std::size_t i = number.front() == '-' ? 1 : 0;
  // The power of ten of the first nonzero digit, before the exponent. JSON
  // allows no leading zeros, so a nonzero integer part starts with one.
  long long power = 0;
  const std::size_t integer_begin = i;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i;
  if (number[integer_begin] != '0') {
    power = static_cast<long long>(i - integer_begin) - 1;
  } else if (i < number.size() && number[i] == '.') {
    ++i;
    power = -1;
    while (i < number.size() && number[i] == '0') {
      ++i;
      --power;
    }
  }
  while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  long long exponent = 0;
  if (i < number.size()) {
    ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    // Saturate: a value out of range needs no more than a few hundred.
    for (; i < number.size() && exponent < 1000000; ++i) {
      exponent = exponent * 10 + (number[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return power + exponent < 0;
}

// Returns the float nearest to `value`; beyond the float range that is an
// infinity. (A plain cast of such a double is undefined behaviour.)
float nearest_float(double value) {
  // Halfway between the largest float and 2^128: from here on the nearest
  // float is the infinity.
  constexpr double kInfinityThreshold = 0x1.ffffffp127;
  if (value >= kInfinityThreshold) return INFINITY;
  if (value <= -kInfinityThreshold) return -INFINITY;
  return static_cast<float>(value);
}

}  // namespace

std::optional<float> json_number_to_float(std::string_view number) {
  const char* begin = number.data();
  const char* end = number.data() + number.size();
  const bool negative = number.front() == '-';
  if (number.find_first_of(".eE") == std::string_view::npos) {
    if (negative) {
      std::int64_t integer = 0;
      if (std::from_chars(begin, end, integer).ec == std::errc()) {
        // "-0" is an integer without a sign bit; keep the sign the text has.
        return integer == 0 ? -0.0f : static_cast<float>(integer);
      }
    } else {
      std::uint64_t integer = 0;
      if (std::from_chars(begin, end, integer).ec == std::errc()) {
        return static_cast<float>(integer);
      }
    }
  }
  double value = 0;
  const auto result = std::from_chars(begin, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (!is_underflow(number)) return std::nullopt;
    return negative ? -0.0f : 0.0f;
  }
  return nearest_float(value);
}

}  // namespace vandrel
