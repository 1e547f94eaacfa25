// The progress line of an upload on a terminal. It counts what the printer
// has taken, the bytes that the connection has acknowledged (the bytes handed
// to the system where that is not known), with the rate and the time left
// from a moving window of them, and warns as soon as that rate cannot finish
// within the upload's bound. It stays, saying what it waits for, until the
// printer's reply comes.
#ifndef VANDREL_COMMANDS_UPLOAD_PROGRESS_H_
#define VANDREL_COMMANDS_UPLOAD_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "http/message.h"
#include "terminal/status_line.h"

namespace vandrel {

// What the progress line shows at one moment.
struct UploadView {
  enum class Phase {
    kConnecting,
    kSending,        // the body going out
    kDraining,       // handed over whole; the printer still taking the rest
    kAwaitingReply,  // the printer has taken it all
  };
  Phase phase = Phase::kConnecting;
  std::string address;      // "host:port", while connecting
  std::uint64_t taken = 0;  // bytes that the printer has taken
  std::uint64_t total = 0;
  std::optional<double> rate;  // bytes per second, once measured
  // The measured rate cannot finish within `limit`, the upload's bound.
  bool too_slow = false;
  std::chrono::seconds limit{0};
  std::chrono::milliseconds time_left{0};  // of the bound
};

// Returns the line for `view` in `columns`, e.g. "Uploading 18% (1.5 MiB of
// 8.0 MiB), 250.0 KiB/s, 0:27 left". The percentage, the time left and the
// warning are the last to shrink.
std::string progress_line(const UploadView& view, std::size_t columns);

// The rate over the last few seconds of (time, bytes) samples.
class RateWindow {
 public:
  // Adds the count `bytes` at `at` (both never decreasing).
  void add(std::chrono::milliseconds at, std::uint64_t bytes);
  // Bytes per second over the window, once it spans a second.
  std::optional<double> rate() const;

 private:
  struct Sample {
    std::chrono::milliseconds at;
    std::uint64_t bytes;
  };
  std::deque<Sample> samples_;
};

// Returns the view of an upload of `total` bytes bounded by `limit` as
// `progress` tells it, with the rate of `window`.
UploadView upload_view(const HttpProgress& progress, const RateWindow& window,
                       std::chrono::seconds limit);

class UploadProgress {
 public:
  // Draws on `line` (when it is enabled) for an upload bounded by `limit`.
  UploadProgress(StatusLine& line, std::chrono::seconds limit)
      : line_(line), limit_(limit) {}
  UploadProgress(const UploadProgress&) = delete;
  UploadProgress& operator=(const UploadProgress&) = delete;
  ~UploadProgress() { line_.erase(); }

  // The upload's observer: redraws the line once the upload has run about a
  // second, erases it when the reply comes.
  void update(const HttpProgress& progress);

 private:
  StatusLine& line_;
  std::chrono::seconds limit_;
  RateWindow window_;
};

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_UPLOAD_PROGRESS_H_
