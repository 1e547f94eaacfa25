// The progress line's text in each phase at the widths of wide and narrow
// terminals, the rate's window, and what the client's progress reads as.
#include "commands/upload_progress.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

using Phase = UploadView::Phase;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;

UploadView view(Phase phase, std::uint64_t taken, std::uint64_t total,
                std::optional<double> rate, bool too_slow,
                milliseconds left = seconds(41)) {
  UploadView v;
  v.phase = phase;
  v.address = "192.168.1.20:80";
  v.taken = taken;
  v.total = total;
  v.rate = rate;
  v.too_slow = too_slow;
  v.limit = seconds(60);
  v.time_left = left;
  return v;
}

TEST(UploadProgressTest, LinesOfEachPhaseAtEachWidth) {
  const UploadView sending =
      view(Phase::kSending, 3 * kMiB / 2, 8 * kMiB, 250.0 * kKiB, false);
  const UploadView too_slow =
      view(Phase::kSending, 400 * kKiB, 8 * kMiB, 100.0 * kKiB, true);
  const UploadView draining =
      view(Phase::kDraining, 7130317, 8 * kMiB, 50.0 * kKiB, false);
  const UploadView draining_slowly =
      view(Phase::kDraining, 7130317, 8 * kMiB, 1.0 * kKiB, true);
  const struct {
    UploadView view;
    std::size_t columns;
    std::string line;
  } cases[] = {
      {view(Phase::kConnecting, 0, 8 * kMiB, std::nullopt, false, seconds(59)),
       79, "connecting to 192.168.1.20:80 (59 s left)"},
      {view(Phase::kConnecting, 0, 8 * kMiB, std::nullopt, false, seconds(59)),
       39, "connecting to 192.168.1.20:80 (59 s)"},
      // Before a second of acknowledgements there is no rate to go by.
      {view(Phase::kSending, 0, 567, std::nullopt, false), 79,
       "Uploading 0% (0 B of 567 B)"},
      {sending, 119,
       "Uploading 18% (1.5 MiB of 8.0 MiB), 250.0 KiB/s, 0:27 left"},
      {sending, 79,
       "Uploading 18% (1.5 MiB of 8.0 MiB), 250.0 KiB/s, 0:27 left"},
      {sending, 39, "18%, 250.0 KiB/s, 0:27 left"},
      {too_slow, 119,
       "Uploading 4% (400.0 KiB of 8.0 MiB), 100.0 KiB/s, 1:18 left; too slow "
       "to finish within the 60 s limit"},
      // The warning survives whole at 80 columns, and the percentage, the
      // time left and the warning at 40.
      {too_slow, 79,
       "4%, 100.0 KiB/s, 1:18 left; too slow to finish within the 60 s limit"},
      {too_slow, 39, "4%, 1:18 left; too slow for 60 s"},
      {view(Phase::kSending, 0, 8 * kMiB, 0.0, true), 79,
       "0% (0 B of 8.0 MiB), 0 B/s, stalled; too slow to finish within the 60 "
       "s limit"},
      {draining, 119,
       "Uploaded 85% (6.8 MiB of 8.0 MiB); waiting for the printer to take "
       "the rest and to answer (41 s left)"},
      {draining, 79,
       "85%; waiting for the printer to take the rest and to answer (41 s "
       "left)"},
      {draining, 39, "85%; waiting for the printer (41 s)"},
      {draining_slowly, 79,
       "85%; waiting for the printer (41 s); too slow to finish within the 60 "
       "s limit"},
      {draining_slowly, 39, "85% (41 s); too slow for the 60 s limit"},
      {view(Phase::kAwaitingReply, 8 * kMiB, 8 * kMiB, std::nullopt, false), 79,
       "Uploaded 8.0 MiB; waiting for the printer's reply (41 s left)"},
      {view(Phase::kAwaitingReply, 8 * kMiB, 8 * kMiB, std::nullopt, false), 39,
       "waiting for the printer's reply (41 s)"},
  };
  for (const auto& c : cases) {
    const std::string line = progress_line(c.view, c.columns);
    EXPECT_EQ(line, c.line)
        << static_cast<int>(c.view.phase) << " at " << c.columns;
    EXPECT_LE(line.size(), c.columns);
  }
}

TEST(UploadProgressTest, RateOverTheLastFiveSeconds) {
  RateWindow window;
  EXPECT_EQ(window.rate(), std::nullopt);
  window.add(milliseconds(0), 0);
  window.add(milliseconds(500), 50'000);
  EXPECT_EQ(window.rate(), std::nullopt);  // less than a second of it
  window.add(milliseconds(1000), 100'000);
  EXPECT_DOUBLE_EQ(*window.rate(), 100'000);
  // A fast start falls out of the window once five seconds have passed.
  for (int at = 1200; at <= 8000; at += 200)
    window.add(milliseconds(at),
               100'000 + 10 * static_cast<std::uint64_t>(at - 1000));
  EXPECT_NEAR(*window.rate(), 10'000, 1);
}

TEST(UploadProgressTest, ViewOfTheClientsProgress) {
  using HttpPhase = HttpProgress::Phase;
  RateWindow window;
  window.add(milliseconds(0), 0);
  window.add(milliseconds(2000), 200 * kKiB);  // 100 KiB/s
  const struct {
    HttpPhase phase;
    std::uint64_t sent;
    std::optional<std::uint64_t> acked;
    milliseconds left;
    Phase view_phase;
    std::uint64_t taken;
    bool too_slow;
  } cases[] = {
      {HttpPhase::kConnecting, 0, std::nullopt, seconds(59), Phase::kConnecting,
       0, false},
      // What the printer took counts, not what was handed to the system;
      // where that is not known, what was handed over.
      {HttpPhase::kSending, 4 * kMiB, 200 * kKiB, seconds(50), Phase::kSending,
       200 * kKiB, false},
      {HttpPhase::kSending, 200 * kKiB, std::nullopt, seconds(50),
       Phase::kSending, 200 * kKiB, false},
      // 824 KiB at 100 KiB/s fit in the 9 s left, but not in 8 s.
      {HttpPhase::kSending, kMiB, 200 * kKiB, seconds(9), Phase::kSending,
       200 * kKiB, false},
      {HttpPhase::kSending, kMiB, 200 * kKiB, seconds(8), Phase::kSending,
       200 * kKiB, true},
      {HttpPhase::kWaiting, kMiB, 200 * kKiB, seconds(20), Phase::kDraining,
       200 * kKiB, false},
      {HttpPhase::kWaiting, kMiB, kMiB, seconds(1), Phase::kAwaitingReply, kMiB,
       false},
  };
  for (const auto& c : cases) {
    HttpProgress progress;
    progress.phase = c.phase;
    progress.address = "127.0.0.1:8080";
    progress.body_size = kMiB;
    progress.body_sent = std::min(c.sent, kMiB);
    progress.body_acked = c.acked;
    progress.time_left = c.left;
    const UploadView v = upload_view(progress, window, seconds(60));
    EXPECT_EQ(v.phase, c.view_phase) << static_cast<int>(c.phase);
    EXPECT_EQ(v.taken, c.taken) << static_cast<int>(c.phase);
    EXPECT_EQ(v.too_slow, c.too_slow)
        << static_cast<int>(c.phase) << " " << c.left.count();
    EXPECT_EQ(v.address, "127.0.0.1:8080");
  }
}

}  // namespace
}  // namespace vandrel
