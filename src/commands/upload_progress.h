// The progress line of an upload on a terminal. It counts what the printer
// has taken, the bytes that the connection has acknowledged (the bytes handed
// to the system where that is not known), with the rate and the time to go
// from a moving window of them, until the printer has taken the last byte;
// then it says that it waits for the reply, until the reply comes. It warns
// once a full window's rate shows that the upload cannot finish within its
// bound, and keeps the warning unless the rate comes well back within it.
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
    kSending,        // the printer has not taken the whole body yet
    kAwaitingReply,  // the printer has taken it all
  };
  Phase phase = Phase::kConnecting;
  std::string address;  // "host:port", while connecting
  std::string host;     // while its name is looked up
  bool looking_up = false;
  std::uint64_t taken = 0;  // bytes that the printer has taken
  std::uint64_t total = 0;
  std::optional<double> rate;  // bytes per second, once measured
  // The rate of a full window cannot finish within `limit`, the upload's
  // bound.
  bool too_slow = false;
  std::chrono::seconds limit{0};
  std::chrono::milliseconds time_left{0};  // of the bound
};

// Returns the line for `view` in `columns`, e.g. "Uploading 18% (1.5 MiB of
// 8.0 MiB), 250.0 KiB/s, 0:27 to go". The percentage and the time to go are
// the last to shrink. The warning comes last, in the room that the rest
// leaves, which keeps room for its narrowest form: the rest is laid out the
// same with or without it.
std::string progress_line(const UploadView& view, std::size_t columns);

// The rate over the last few seconds of (time, bytes) samples.
class RateWindow {
 public:
  // Adds the count `bytes` at `at` (both never decreasing).
  void add(std::chrono::milliseconds at, std::uint64_t bytes);
  // Bytes per second over the window, once it spans a second.
  std::optional<double> rate() const;
  // Whether the window spans its whole length, five seconds.
  bool full() const;

 private:
  struct Sample {
    std::chrono::milliseconds at;
    std::uint64_t bytes;
  };
  std::deque<Sample> samples_;
};

// Returns the view of an upload bounded by `limit` as `progress` tells it,
// with the rate of `window`; `warned` says whether the line warned so far.
UploadView upload_view(const HttpProgress& progress, const RateWindow& window,
                       std::chrono::seconds limit, bool warned);

// An upload as measured while it ran, for what is said after it.
struct UploadMeasure {
  std::uint64_t size = 0;   // of the body
  std::uint64_t taken = 0;  // bytes that the printer took of it
  // The bytes per second at which it took them, from the first byte handed
  // over to the last report; none before a second of it.
  std::optional<double> rate;
};

class UploadProgress {
 public:
  // Draws on `line` (when it is enabled) for an upload bounded by `limit`.
  UploadProgress(StatusLine& line, std::chrono::seconds limit)
      : line_(line), limit_(limit) {}
  UploadProgress(const UploadProgress&) = delete;
  UploadProgress& operator=(const UploadProgress&) = delete;
  ~UploadProgress() { line_.erase(); }

  // The upload's observer: measures, redraws the line once the upload has
  // run about a second, erases it when the reply comes.
  void update(const HttpProgress& progress);

  const UploadMeasure& measure() const { return measure_; }

 private:
  StatusLine& line_;
  std::chrono::seconds limit_;
  RateWindow window_;
  bool warned_ = false;
  std::optional<std::chrono::milliseconds> first_sent_;  // elapsed then
  UploadMeasure measure_;
};

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_UPLOAD_PROGRESS_H_
