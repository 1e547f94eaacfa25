#include "printer/json_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

namespace vandrel {
namespace {

// Beyond the range of double the huge numbers fail and the tiny ones are a
// zero of their sign. Where the digits sit tells them apart, not the sign of
// the exponent.
TEST(JsonNumberToFloatTest, TellsTooLargeFromTooSmall) {
  const std::string zeros(400, '0');
  const struct {
    std::string number;
    std::optional<float> value;
  } cases[] = {
      {"1" + zeros + "e-10", std::nullopt},
      {"-1" + zeros + "e-10", std::nullopt},
      {"0.1e310", std::nullopt},
      {"-0.1E+310", std::nullopt},
      {"1" + zeros + ".5", std::nullopt},
      {"0." + zeros + "1e10", 0.0f},
      {"-0." + zeros + "1e10", -0.0f},
      {"12e-325", 0.0f},
      {"-0.012e-322", -0.0f},
      // In range, though the digits and the exponent each look out of it.
      {"1" + zeros + "e-400", 1.0f},
      {"0." + zeros + "25e400", 0.25f},
  };
  for (const auto& c : cases) {
    const std::optional<float> value = json_number_to_float(c.number);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.number;
    if (value) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*value),
                std::bit_cast<std::uint32_t>(*c.value))
          << c.number << " gave " << *value;
    }
  }
}

}  // namespace
}  // namespace vandrel
