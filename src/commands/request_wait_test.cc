// The waiting line's text for each phase and width.
#include "commands/request_wait.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

using Phase = HttpProgress::Phase;
using std::chrono::milliseconds;

TEST(RequestWaitTest, SaysWhatTheRequestWaitsForAndTheSecondsLeft) {
  const struct {
    Phase phase;
    bool looking_up;
    long long left_ms;
    std::size_t columns;
    std::string line;
  } cases[] = {
      {Phase::kConnecting, false, 29'001, 79,
       "connecting to 192.168.100.200:8080 (30 s left)"},
      {Phase::kConnecting, false, 29'000, 79,
       "connecting to 192.168.100.200:8080 (29 s left)"},
      {Phase::kConnecting, false, 400, 40,
       "connecting to 192.168.100.200:8080 (1 s)"},
      {Phase::kConnecting, false, 29'000, 30, "connecting (29 s)"},
      {Phase::kConnecting, true, 29'000, 79,
       "looking up printer-7.farm.example (29 s left)"},
      {Phase::kConnecting, true, 29'000, 40,
       "looking up printer-7.farm.example (29 s)"},
      {Phase::kConnecting, true, 29'000, 30, "looking up (29 s)"},
      {Phase::kWaiting, false, 12'500, 79,
       "waiting for the printer's reply (13 s left)"},
      {Phase::kSending, false, 12'500, 39,
       "waiting for the printer's reply (13 s)"},
      {Phase::kWaiting, false, 0, 30, "waiting for the reply (0 s)"},
      {Phase::kReceiving, false, 12'000, 79, ""},
      {Phase::kDone, false, 12'000, 79, ""},
  };
  for (const auto& c : cases) {
    // A fresh record for each row keeps values from carrying over. The elapsed time is left alone
    // because wait_line does not read it; the delay is applied in RequestWait::operator().
    HttpProgress progress;
    progress.phase = c.phase;
    progress.looking_up = c.looking_up;
    // The host has no port and the address has one, so a line built from the wrong field fails the
    // comparison.
    progress.host = c.looking_up ? "printer-7.farm.example" : "192.168.100.200";
    progress.address =
        c.looking_up ? "printer-7.farm.example:80" : "192.168.100.200:8080";
    progress.time_left = milliseconds(c.left_ms);
    EXPECT_EQ(wait_line(progress, c.columns), c.line)
        << static_cast<int>(c.phase) << " " << c.columns;
  }
}

}  // namespace
}  // namespace vandrel
