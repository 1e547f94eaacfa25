// The phases as plain arithmetic on the steady clock.
#include "http/deadlines.h"

#include <algorithm>

namespace vandrel {

using std::chrono::milliseconds;

// Without a `whole`, whole_deadline_ merely equals `start` and bounds nothing, so test whole_
// before reading it.
Deadlines::Deadlines(HttpPhaseTimeouts phases,
                     std::optional<milliseconds> whole, Clock::time_point start)
    : phases_(phases),
      whole_(whole),
      whole_deadline_(start + whole.value_or(milliseconds(0))),
      head_deadline_(start + phases.head) {}

Deadlines::Expired Deadlines::expired(
    Clock::time_point now,
    std::optional<Clock::time_point> head_arrived) const {
  if (!two_phases()) return Expired::kNone;
  if (!head_arrived)
    return now >= head_deadline_ ? Expired::kHead : Expired::kNone;
  // The body's phase gets its full length however early the head came: with 30 s for each, a head
  // at 5 s moves the end to 35 s.
  return now - *head_arrived >= phases_.body ? Expired::kBody : Expired::kNone;
}

milliseconds Deadlines::time_left(
    Clock::time_point now,
    std::optional<Clock::time_point> head_arrived) const {
  Clock::time_point deadline = head_deadline_;
  // A whole time-out wins even after the head has arrived, so the arrival never extends it.
  if (whole_) {
    deadline = whole_deadline_;
  } else if (head_arrived) {
    deadline = *head_arrived + phases_.body;
  }
  // Past the deadline the difference is negative, hence the clamp.
  return std::max(milliseconds(0),
                  std::chrono::duration_cast<milliseconds>(deadline - now));
}

milliseconds Deadlines::wait_limit(
    Clock::time_point now, std::optional<Clock::time_point> head_arrived,
    milliseconds longest) const {
  if (!two_phases()) return longest;
  // time_left rounds down, so the wait never outlasts the phase.
  return std::min(longest, time_left(now, head_arrived));
}

milliseconds Deadlines::curl_timeout(Clock::time_point now) const {
  // Both deadlines count from the start of the exchange: with a 30 s head phase, a call 12 s in
  // yields 18000 ms.
  const Clock::time_point deadline = whole_ ? whole_deadline_ : head_deadline_;
  return std::max(milliseconds(1),
                  std::chrono::duration_cast<milliseconds>(deadline - now));
}

}  // namespace vandrel
