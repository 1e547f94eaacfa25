/*
 * Checks format_float in two ways. A table fixes the exact text of chosen values, among them both
 * zeros, the infinities, NaN and the extremes of the float range; a random run then reads each
 * text back with std::from_chars. The table catches digits beyond the shortest, which the random
 * run would accept.
 */
#include "commands/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <system_error>

namespace vandrel {
namespace {

TEST(NumberFormatTest, ShortestDigitsWithoutExponent) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {60.0f, "60"},
      {215.5f, "215.5"},
      {215.0f, "215"},
      {21.3f, "21.3"},
      {0.1f, "0.1"},
      {0.5f, "0.5"},
      {-12.25f, "-12.25"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {10.0f, "10"},
      {123456.7f, "123456.7"},
      {16777216.0f, "16777216"},
      {1e20f, "100000000000000000000"},
      {1e-7f, "0.0000001"},
      {-1e-7f, "-0.0000001"},
      {1.5e-5f, "0.000015"},
      {std::numeric_limits<float>::max(),
       "340282350000000000000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(),
       "0.000000000000000000000000000000000000000000001"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float(c.value), c.text) << c.text;
  }
}

// Every finite float, sampled over all bit patterns, reads back as itself and
// never shows an exponent.
TEST(NumberFormatTest, RoundTripsRandomBitPatterns) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::uint32_t> bits;
  int checked = 0;
  while (checked < 1000000) {
    const auto value = std::bit_cast<float>(bits(random));
    // Infinities and NaNs are skipped before the count goes up, so a full million finite values
    // are checked.
    if (!std::isfinite(value)) continue;
    ++checked;
    const std::string text = format_float(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    float back = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc()) << text;
    // std::from_chars succeeds on a valid prefix, so only the end pointer shows that the whole
    // text was read.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    // Bits are compared because 0.0f == -0.0f holds, which would hide a lost minus sign.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back),
              std::bit_cast<std::uint32_t>(value))
        << text;
  }
}

}  // namespace
}  // namespace vandrel
