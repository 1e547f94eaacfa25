// The progress line's text in each phase at the widths of wide and narrow
// terminals, a warning that moves nothing, the rate's window, when the
// warning comes and goes, what the client's progress reads as, and what is
// measured for the hints.
#include "commands/upload_progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
  UploadView looking_up =
      view(Phase::kConnecting, 0, 8 * kMiB, std::nullopt, false, seconds(59));
  looking_up.looking_up = true;
  looking_up.host = "printer-7.farm.example";
  const UploadView large =
      view(Phase::kSending, 150 * kMiB, 800 * kMiB, 1000.0 * kKiB, true);
  const struct {
    UploadView view;
    std::size_t columns;
    std::string line;
  } cases[] = {
      {view(Phase::kConnecting, 0, 8 * kMiB, std::nullopt, false, seconds(59)),
       79, "connecting to 192.168.1.20:80 (59 s left)"},
      {view(Phase::kConnecting, 0, 8 * kMiB, std::nullopt, false, seconds(59)),
       39, "connecting to 192.168.1.20:80 (59 s)"},
      {looking_up, 79, "looking up printer-7.farm.example (59 s left)"},
      {looking_up, 30, "looking up (59 s)"},
      // Before a second of acknowledgements there is no rate to go by.
      {view(Phase::kSending, 0, 567, std::nullopt, false), 79,
       "Uploading 0% (0 B of 567 B)"},
      {sending, 119,
       "Uploading 18% (1.5 MiB of 8.0 MiB), 250.0 KiB/s, 0:27 to go"},
      {sending, 79,
       "Uploading 18% (1.5 MiB of 8.0 MiB), 250.0 KiB/s, 0:27 to go"},
      {sending, 39, "18%, 250.0 KiB/s, 0:27 to go"},
      {too_slow, 119,
       "Uploading 4% (400.0 KiB of 8.0 MiB), 100.0 KiB/s, 1:18 to go; too "
       "slow to finish within the 60 s limit"},
      {too_slow, 79,
       "Uploading 4% (400.0 KiB of 8.0 MiB), 100.0 KiB/s, 1:18 to go; too "
       "slow for 60 s"},
      {too_slow, 39, "4%, 100.0 KiB/s, 1:18 to go; too slow"},
      // The warning takes the room that the rest leaves.
      {large, 79,
       "Uploading 18% (150.0 MiB of 800.0 MiB), 1000.0 KiB/s, 11:06 to go; "
       "too slow"},
      {large, 39, "18%, 11:06 to go; too slow for 60 s"},
      {view(Phase::kSending, 0, 8 * kMiB, 0.0, true), 79,
       "Uploading 0% (0 B of 8.0 MiB), 0 B/s, stalled; too slow for the 60 s "
       "limit"},
      // The printer has not taken the rest yet that the system holds.
      {view(Phase::kSending, 7130317, 8 * kMiB, 50.0 * kKiB, false), 79,
       "Uploading 85% (6.8 MiB of 8.0 MiB), 50.0 KiB/s, 0:25 to go"},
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

// With the warning or without, the rest of the line is the same: the warning
// only follows it, in one of its forms.
TEST(UploadProgressTest, TheWarningMovesNothing) {
  const UploadView views[] = {
      view(Phase::kSending, 3 * kMiB / 2, 8 * kMiB, 250.0 * kKiB, false),
      view(Phase::kSending, 0, 8 * kMiB, 0.0, false),
      view(Phase::kSending, 150 * kMiB, 800 * kMiB, 1000.0 * kKiB, false),
      view(Phase::kSending, 1, 3 * kMiB, std::nullopt, false),
  };
  for (UploadView v : views) {
    for (const std::size_t columns : {200u, 119u, 79u, 59u, 39u, 29u, 11u}) {
      v.too_slow = false;
      const std::string calm = progress_line(v, columns);
      v.too_slow = true;
      const std::string warned = progress_line(v, columns);
      EXPECT_TRUE(warned.starts_with(calm + "; too slow"))
          << warned << " at " << columns;
      EXPECT_LE(warned.size(), columns);
    }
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
  EXPECT_FALSE(window.full());
  window.add(milliseconds(4900), 490'000);
  EXPECT_FALSE(window.full());
  window.add(milliseconds(5000), 500'000);
  EXPECT_TRUE(window.full());
  // A fast start falls out of the window once five seconds have passed, and
  // the window stays full.
  for (int at = 5200; at <= 12000; at += 200) {
    window.add(milliseconds(at),
               500'000 + 10 * static_cast<std::uint64_t>(at - 5000));
    EXPECT_TRUE(window.full()) << at;
  }
  EXPECT_NEAR(*window.rate(), 10'000, 1);
}

// A window of `span` seconds at `rate` bytes per second, ending at 10 s.
RateWindow window_of(double span, double rate) {
  RateWindow window;
  const auto start =
      milliseconds(10'000) - milliseconds(static_cast<long long>(span * 1000));
  window.add(start, 0);
  window.add(milliseconds(10'000), static_cast<std::uint64_t>(rate * span));
  return window;
}

TEST(UploadProgressTest, WarnsOnAFullWindowAndHoldsTheWarning) {
  // 1 MiB to go: 10.24 s at 100 KiB/s.
  const struct {
    const char* what;
    double window_seconds;
    double rate;  // KiB/s
    milliseconds left;
    bool warned;
    bool too_slow;
  } cases[] = {
      {"short window, too slow", 2, 10, seconds(50), false, false},
      {"short window keeps a warning", 2, 1000, seconds(50), true, true},
      {"full window, too slow", 5, 100, seconds(10), false, true},
      {"full window, stalled", 5, 0, seconds(50), false, true},
      {"full window, in time", 5, 100, seconds(11), false, false},
      // Between three quarters of the time left and all of it, the warning
      // stays as it was.
      {"near the bound, warned", 5, 100, seconds(12), true, true},
      {"near the bound, not warned", 5, 100, seconds(12), false, false},
      {"well within, warned", 5, 100, seconds(14), true, false},
  };
  for (const auto& c : cases) {
    HttpProgress progress;
    progress.phase = HttpProgress::Phase::kSending;
    progress.body_size = 2 * kMiB;
    progress.body_sent = 2 * kMiB;
    progress.body_acked = kMiB;
    progress.time_left = c.left;
    const UploadView v =
        upload_view(progress, window_of(c.window_seconds, c.rate * kKiB),
                    seconds(60), c.warned);
    EXPECT_EQ(v.too_slow, c.too_slow) << c.what;
  }
}

TEST(UploadProgressTest, ViewOfTheClientsProgress) {
  using HttpPhase = HttpProgress::Phase;
  const RateWindow window = window_of(2, 100 * kKiB);
  const struct {
    HttpPhase phase;
    std::uint64_t sent;
    std::optional<std::uint64_t> acked;
    Phase view_phase;
    std::uint64_t taken;
  } cases[] = {
      {HttpPhase::kConnecting, 0, std::nullopt, Phase::kConnecting, 0},
      // What the printer took counts, not what was handed to the system;
      // where that is not known, what was handed over.
      {HttpPhase::kSending, 4 * kMiB, 200 * kKiB, Phase::kSending, 200 * kKiB},
      {HttpPhase::kSending, 200 * kKiB, std::nullopt, Phase::kSending,
       200 * kKiB},
      // Handed over whole, not yet taken whole: still sending.
      {HttpPhase::kWaiting, kMiB, 200 * kKiB, Phase::kSending, 200 * kKiB},
      {HttpPhase::kWaiting, kMiB, kMiB, Phase::kAwaitingReply, kMiB},
      {HttpPhase::kWaiting, kMiB, std::nullopt, Phase::kAwaitingReply, kMiB},
  };
  for (const auto& c : cases) {
    HttpProgress progress;
    progress.phase = c.phase;
    progress.address = "127.0.0.1:8080";
    progress.body_size = kMiB;
    progress.body_sent = std::min(c.sent, kMiB);
    progress.body_acked = c.acked;
    progress.time_left = seconds(50);
    const UploadView v = upload_view(progress, window, seconds(60), false);
    EXPECT_EQ(v.phase, c.view_phase) << static_cast<int>(c.phase);
    EXPECT_EQ(v.taken, c.taken) << static_cast<int>(c.phase);
    EXPECT_EQ(v.rate.has_value(), c.view_phase == Phase::kSending);
    EXPECT_EQ(v.address, "127.0.0.1:8080");
    EXPECT_EQ(v.limit, seconds(60));
  }
}

// The rate over the whole upload, from the first report of its sending.
TEST(UploadProgressTest, MeasuresWithoutALine) {
  StatusLine line(-1, "xterm");  // no terminal: nothing is drawn
  UploadProgress upload(line, seconds(60));
  HttpProgress progress;
  progress.body_size = kMiB;
  progress.elapsed = milliseconds(300);
  upload.update(progress);  // connecting
  EXPECT_EQ(upload.measure().size, kMiB);
  EXPECT_EQ(upload.measure().rate, std::nullopt);
  progress.phase = HttpProgress::Phase::kSending;
  progress.elapsed = milliseconds(500);
  upload.update(progress);
  progress.body_sent = 600 * kKiB;
  progress.body_acked = 100 * kKiB;
  progress.elapsed = milliseconds(1000);
  upload.update(progress);
  EXPECT_EQ(upload.measure().rate, std::nullopt);  // half a second of it
  progress.body_acked = 300 * kKiB;
  progress.elapsed = milliseconds(2500);
  upload.update(progress);
  EXPECT_EQ(upload.measure().taken, 300 * kKiB);
  EXPECT_DOUBLE_EQ(*upload.measure().rate, 150.0 * kKiB);
}

}  // namespace
}  // namespace vandrel
