// The time bounds of one exchange, over all of its redirects: either the
// request's own time-out for the whole exchange, or two phases, from sending
// until the reply head has arrived (connecting included), and from then until
// the end of the body.
#ifndef VANDREL_HTTP_DEADLINES_H_
#define VANDREL_HTTP_DEADLINES_H_

#include <chrono>
#include <optional>
#include <string>

namespace vandrel {

// The client's bounds on a request without a time-out of its own: from
// sending until the reply head has arrived (name resolution and connecting
// included), and from the reply head until the end of the body.
inline constexpr std::chrono::seconds kHeadTimeout{30};
inline constexpr std::chrono::seconds kBodyTimeout{30};

// The two phases of a request without a time-out of its own.
struct HttpPhaseTimeouts {
  std::chrono::milliseconds head = kHeadTimeout;
  std::chrono::milliseconds body = kBodyTimeout;
};

class Deadlines {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Expired { kNone, kHead, kBody };

  // The exchange begins at `start`; `whole` is the request's own time-out.
  Deadlines(HttpPhaseTimeouts phases,
            std::optional<std::chrono::milliseconds> whole,
            Clock::time_point start);

  // True when the two phases apply, i.e. the request has no time-out of its
  // own (that one curl keeps by itself).
  bool two_phases() const { return !whole_; }

  // Which phase has run out at `now`: the head's, while `head_arrived` is
  // empty, else the body's, counted from it.
  Expired expired(Clock::time_point now,
                  std::optional<Clock::time_point> head_arrived) const;

  // The time left at `now` of the bound that applies: the request's own
  // time-out, else the head's phase while `head_arrived` is empty, else the
  // body's. Zero once it has run out.
  std::chrono::milliseconds time_left(
      Clock::time_point now,
      std::optional<Clock::time_point> head_arrived) const;

  // The longest that a wait at `now` may last: `longest`, or less so as to
  // end by the time the current phase runs out, which only this client
  // watches; zero once it has run out. A request's own time-out is curl's,
  // whose timer ends a wait by itself.
  std::chrono::milliseconds wait_limit(
      Clock::time_point now, std::optional<Clock::time_point> head_arrived,
      std::chrono::milliseconds longest) const;

  // The time left at `now` for what curl bounds by itself: the whole exchange
  // of a request with a time-out of its own, else resolving and connecting,
  // which belong to the wait for the head. At least 1 ms, since curl takes 0
  // for no bound at all.
  std::chrono::milliseconds curl_timeout(Clock::time_point now) const;

  const HttpPhaseTimeouts& phases() const { return phases_; }
  const std::optional<std::chrono::milliseconds>& whole() const {
    return whole_;
  }

 private:
  HttpPhaseTimeouts phases_;
  std::optional<std::chrono::milliseconds> whole_;
  Clock::time_point whole_deadline_;
  Clock::time_point head_deadline_;
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_DEADLINES_H_
