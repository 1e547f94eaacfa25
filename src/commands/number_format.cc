// The temperature format: std::to_chars gives the shortest digits that read
// back as the same float, in scientific form; the decimal point is placed here
// so that no exponent ever shows.
#include "commands/number_format.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace vandrel {

std::string format_float(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // The shortest scientific form of a float needs at most 15 characters
  // ("-1.2345678e-38"). The fixed form is shortest in characters, not in
  // significant digits: it prints 1e12f as 999999995904.
  char scientific[32];
  const auto [end, ec] =
      std::to_chars(scientific, scientific + sizeof scientific, value,
                    std::chars_format::scientific);
  if (ec != std::errc()) return "NaN";  // cannot happen: the buffer is ample
  const std::string_view form(scientific,
                              static_cast<std::size_t>(end - scientific));

  // form is [-]d[.ddd]e(+|-)dd
  const std::size_t e = form.find('e');
  std::string_view mantissa = form.substr(0, e);
  const bool negative = mantissa.front() == '-';
  if (negative) mantissa.remove_prefix(1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = form.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(),
                  exponent_text.data() + exponent_text.size(), exponent);

  // The value is 0.<digits> times 10 to the power of point; point is the
  // number of digits before the decimal point, and may be zero or negative.
  const int point = exponent + 1;
  const int count = static_cast<int>(digits.size());
  std::string text = negative ? "-" : "";
  if (point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-point), '0');
    text += digits;
  } else if (point >= count) {
    text += digits;
    text.append(static_cast<std::size_t>(point - count), '0');
  } else {
    const auto split = static_cast<std::size_t>(point);
    text += digits.substr(0, split);
    text += '.';
    text += digits.substr(split);
  }
  return text;
}

}  // namespace vandrel
