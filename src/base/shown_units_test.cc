// Sizes, rates and durations as they are shown.
#include "base/shown_units.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

using std::chrono::milliseconds;

TEST(ShownUnitsTest, SizesAndRates) {
  const struct {
    double bytes;
    const char* size;
  } sizes[] = {
      {0, "0 B"},           {567, "567 B"},
      {1023, "1023 B"},     {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},    {1048575, "1024.0 KiB"},
      {1048576, "1.0 MiB"}, {3.5 * 1073741824.0, "3.5 GiB"},
  };
  for (const auto& c : sizes) EXPECT_EQ(size_text(c.bytes), c.size);
  EXPECT_EQ(rate_text(256000), "250.0 KiB/s");
}

TEST(ShownUnitsTest, Durations) {
  const struct {
    double seconds;
    const char* text;
  } clocks[] = {
      {0, "0:00"},    {0.2, "0:01"},  {27, "0:27"},
      {59.5, "1:00"}, {725, "12:05"}, {3723, "1:02:03"},
  };
  for (const auto& c : clocks)
    EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(duration_text(milliseconds(30000)), "30 s");
  EXPECT_EQ(duration_text(milliseconds(1500)), "1500 ms");
  // Rounded up: a bound with 28.1 s left has not reached 28 s.
  EXPECT_EQ(seconds_left_text(milliseconds(28100)), "(29 s left)");
  EXPECT_EQ(seconds_left_short(milliseconds(0)), "(0 s)");
}

}  // namespace
}  // namespace vandrel
