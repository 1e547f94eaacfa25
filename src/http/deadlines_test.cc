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
  // What is left is the head's until it arrives, then the body's.
  EXPECT_EQ(deadlines.time_left(t0 + seconds(12), std::nullopt), seconds(18));
  EXPECT_EQ(deadlines.time_left(t0 + seconds(31), std::nullopt), seconds(0));
  EXPECT_EQ(deadlines.time_left(t0 + seconds(40), head), seconds(19));
}

TEST(DeadlinesTest, OwnTimeoutBoundsTheWholeExchange) {
  const Deadlines::Clock::time_point t0{};
  const Deadlines deadlines({seconds(30), seconds(30)}, seconds(60), t0);
  ASSERT_FALSE(deadlines.two_phases());
  EXPECT_EQ(deadlines.expired(t0 + seconds(45), std::nullopt), Expired::kNone);
  EXPECT_EQ(deadlines.expired(t0 + seconds(90), t0), Expired::kNone);
  EXPECT_EQ(deadlines.curl_timeout(t0 + seconds(15)), seconds(45));
  EXPECT_EQ(deadlines.time_left(t0 + seconds(15), std::nullopt), seconds(45));
  EXPECT_EQ(deadlines.time_left(t0 + seconds(50), t0 + seconds(40)),
            seconds(10));
}

TEST(DeadlinesTest, AWaitEndsByTheEndOfThePhase) {
  using std::chrono::microseconds;
  const Deadlines::Clock::time_point t0{};
  const Deadlines deadlines({seconds(30), seconds(30)}, std::nullopt, t0);
  const milliseconds longest(200);
  const auto head = t0 + seconds(5);
  struct Case {
    Deadlines::Clock::time_point now;
    std::optional<Deadlines::Clock::time_point> head_arrived;
    milliseconds wait;
  };
  const Case cases[] = {
      {t0, std::nullopt, longest},
      {t0 + milliseconds(29800), std::nullopt, longest},
      {t0 + milliseconds(29900), std::nullopt, milliseconds(100)},
      {t0 + microseconds(29999500), std::nullopt, milliseconds(0)},
      {t0 + seconds(30), std::nullopt, milliseconds(0)},
      {t0 + seconds(31), std::nullopt, milliseconds(0)},
      // After the head, the body's phase counts from its arrival.
      {t0 + seconds(31), head, longest},
      {t0 + milliseconds(34950), head, milliseconds(50)},
      {t0 + seconds(35), head, milliseconds(0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deadlines.wait_limit(c.now, c.head_arrived, longest), c.wait)
        << (c.now - t0).count();
  }
  // However near the end, a wait never reaches past it.
  for (auto now = t0 + milliseconds(29700); now <= t0 + seconds(30);
       now += microseconds(1300)) {
    EXPECT_LE(now + deadlines.wait_limit(now, std::nullopt, longest),
              t0 + seconds(30))
        << (now - t0).count();
  }
  // A request's own time-out is curl's to keep.
  const Deadlines own({seconds(30), seconds(30)}, seconds(60), t0);
  EXPECT_EQ(own.wait_limit(t0 + seconds(59), std::nullopt, longest), longest);
}

}  // namespace
}  // namespace vandrel
