// The two phases and the request's own time-out as arithmetic on the clock.
#include "http/deadlines.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Expired = Deadlines::Expired;

TEST(DeadlinesTest, TwoPhases) {
  const Deadlines::Clock::time_point t0{};
  const Deadlines deadlines({seconds(30), seconds(30)}, std::nullopt, t0);
  ASSERT_TRUE(deadlines.two_phases());
  EXPECT_EQ(deadlines.expired(t0 + seconds(29), std::nullopt), Expired::kNone);
  EXPECT_EQ(deadlines.expired(t0 + seconds(30), std::nullopt), Expired::kHead);
  // The body's 30 s count from the head's arrival, not from the start.
  const auto head = t0 + seconds(29);
  EXPECT_EQ(deadlines.expired(t0 + seconds(58), head), Expired::kNone);
  EXPECT_EQ(deadlines.expired(t0 + seconds(59), head), Expired::kBody);
  // Connecting shares what is left of the head's phase.
  EXPECT_EQ(deadlines.curl_timeout(t0 + seconds(10)), seconds(20));
  EXPECT_EQ(deadlines.curl_timeout(t0 + seconds(31)), milliseconds(1));
}

TEST(DeadlinesTest, OwnTimeoutBoundsTheWholeExchange) {
  const Deadlines::Clock::time_point t0{};
  const Deadlines deadlines({seconds(30), seconds(30)}, seconds(60), t0);
  ASSERT_FALSE(deadlines.two_phases());
  EXPECT_EQ(deadlines.expired(t0 + seconds(45), std::nullopt), Expired::kNone);
  EXPECT_EQ(deadlines.expired(t0 + seconds(90), t0), Expired::kNone);
  EXPECT_EQ(deadlines.curl_timeout(t0 + seconds(15)), seconds(45));
}

TEST(DeadlinesTest, DescribeDuration) {
  EXPECT_EQ(describe_duration(seconds(30)), "30 s");
  EXPECT_EQ(describe_duration(milliseconds(1500)), "1500 ms");
}

}  // namespace
}  // namespace vandrel
