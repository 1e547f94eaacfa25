// Fuzzes the temperature format with every 32-bit float: the text never has an
// exponent, reads back as the same float, and is no longer than the shortest
// positional form that does.
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "fuzz_check.h"
#include "printer/number_format.h"

using vandrel::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size != sizeof(float)) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  const std::string text = vandrel::format_float(value);
  if (std::isnan(value)) return 0;

  check(text.find_first_of("eE") == std::string::npos,
        "the format has no exponent", text);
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

  // The shortest positional text that reads back, as the standard library
  // writes it.
  std::array<char, 64> shortest;
  const auto written =
      std::to_chars(shortest.data(), shortest.data() + shortest.size(), value,
                    std::chars_format::fixed);
  const auto shortest_size =
      static_cast<std::size_t>(written.ptr - shortest.data());
  check(text.size() <= shortest_size, "the format is the shortest",
        text + " against " + std::string(shortest.data(), shortest_size));
  return 0;
}
