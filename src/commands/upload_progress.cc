// The progress line: its parts for each phase, laid out by fit_line with the
// warning in the room left; the rate over a window of five seconds, and the
// warning's two thresholds.
#include "commands/upload_progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/shown_units.h"
#include "commands/request_wait.h"
#include "terminal/line_fit.h"

namespace vandrel {
namespace {

using Phase = UploadView::Phase;

// The rate is taken over this much of the recent past, and given once it has
// a second of it: long enough to smooth a link's bursts, short enough to
// follow a change.
constexpr std::chrono::milliseconds kWindow{5000};
constexpr std::chrono::milliseconds kShortestWindow{1000};

// A warning, once given, goes only when the rate would finish within this
// share of the time left, so that a rate near the bound does not make it
// come and go.
constexpr double kClearlyWithin = 0.75;

std::string percent_text(std::uint64_t taken, std::uint64_t total) {
  const std::uint64_t percent = total == 0 ? 100 : taken * 100 / total;
  return std::to_string(percent) + "%";
}

// "(1.5 MiB of 8.0 MiB)", then "(1.5/8.0 MiB)" in the unit of the total.
std::vector<std::string> sizes_forms(std::uint64_t taken, std::uint64_t total) {
  const auto taken_bytes = static_cast<double>(taken);
  const auto total_bytes = static_cast<double>(total);
  return {"(" + size_text(taken_bytes) + " of " + size_text(total_bytes) + ")",
          "(" + in_unit(taken_bytes, unit_for(total_bytes)) + "/" +
              size_text(total_bytes) + ")",
          ""};
}

// The warning's forms from the widest down, each with its separator.
std::vector<std::string> warning_forms(std::chrono::seconds limit) {
  const std::string seconds = duration_text(limit);
  return {"; too slow to finish within the " + seconds + " limit",
          "; too slow for the " + seconds + " limit",
          "; too slow for " + seconds, "; too slow"};
}

// What the printer has taken: the bytes acknowledged where the connection
// tells, else those handed over.
std::uint64_t bytes_taken(const HttpProgress& progress) {
  return std::min(progress.body_acked.value_or(progress.body_sent),
                  progress.body_size);
}

// The line while the printer takes the body: the rest laid out in what the
// narrowest warning leaves, then the widest warning that fits after it.
std::string sending_line(const UploadView& view, std::size_t columns) {
  LinePart rate{{}, 3, ", "};
  LinePart to_go{{}, 8, ", "};
  if (view.rate) {
    rate.forms = {rate_text(*view.rate), ""};
    if (*view.rate > 0) {
      const std::string eta =
          clock_text(static_cast<double>(view.total - view.taken) / *view.rate);
      to_go.forms = {eta + " to go", eta};
    } else {
      to_go.forms = {"stalled"};
    }
  }
  const std::vector<std::string> warnings = warning_forms(view.limit);
  const std::size_t reserved = std::min(warnings.back().size(), columns);
  std::string line = fit_line({{{"Uploading", ""}, 1, ""},
                               {{percent_text(view.taken, view.total)}, 9, " "},
                               {sizes_forms(view.taken, view.total), 2, " "},
                               rate,
                               to_go},
                              columns - reserved);
  if (view.too_slow) {
    for (const std::string& warning : warnings) {
      if (line.size() + warning.size() <= columns) {
        line += warning;
        break;
      }
    }
  }
  return line;
}

}  // namespace

std::string progress_line(const UploadView& view, std::size_t columns) {
  const LinePart left{
      {seconds_left_text(view.time_left), seconds_left_short(view.time_left)},
      8,
      " "};
  switch (view.phase) {
    case Phase::kConnecting:
      return fit_line({{view.looking_up ? looking_up_forms(view.host)
                                        : connecting_forms(view.address),
                        9, ""},
                       left},
                      columns);
    case Phase::kSending:
      return sending_line(view, columns);
    case Phase::kAwaitingReply:
      return fit_line(
          {{{"Uploaded", ""}, 1, ""},
           {{size_text(static_cast<double>(view.total)), ""}, 2, " "},
           {awaiting_reply_forms(), 9, "; "},
           left},
          columns);
  }
  return "";
}

void RateWindow::add(std::chrono::milliseconds at, std::uint64_t bytes) {
  samples_.push_back({at, bytes});
  // The oldest sample kept is the last one at least a window old.
  while (samples_.size() > 2 && samples_.back().at - samples_[1].at >= kWindow)
    samples_.pop_front();
}

std::optional<double> RateWindow::rate() const {
  if (samples_.size() < 2) return std::nullopt;
  const auto span = samples_.back().at - samples_.front().at;
  if (span < kShortestWindow) return std::nullopt;
  const double seconds = std::chrono::duration<double>(span).count();
  return static_cast<double>(samples_.back().bytes - samples_.front().bytes) /
         seconds;
}

bool RateWindow::full() const {
  return samples_.size() >= 2 &&
         samples_.back().at - samples_.front().at >= kWindow;
}

UploadView upload_view(const HttpProgress& progress, const RateWindow& window,
                       std::chrono::seconds limit, bool warned) {
  UploadView view;
  view.address = std::string(progress.address);
  view.host = std::string(progress.host);
  view.looking_up = progress.looking_up;
  view.total = progress.body_size;
  view.taken = bytes_taken(progress);
  view.limit = limit;
  view.time_left = progress.time_left;
  if (progress.phase == HttpProgress::Phase::kConnecting) {
    view.phase = Phase::kConnecting;
    return view;
  }
  // Until the printer has taken the last byte, also after the system took
  // the rest from us.
  if (view.taken == view.total) {
    view.phase = Phase::kAwaitingReply;
    return view;
  }
  view.phase = Phase::kSending;
  view.rate = window.rate();
  view.too_slow = warned;
  if (view.rate && window.full()) {
    // What is left at the measured rate, against what is left of the bound;
    // a rate of nothing at all finishes never.
    const double needed =
        *view.rate > 0
            ? static_cast<double>(view.total - view.taken) / *view.rate
            : HUGE_VAL;
    const double left =
        std::chrono::duration<double>(progress.time_left).count();
    if (needed > left) {
      view.too_slow = true;
    } else if (needed <= left * kClearlyWithin) {
      view.too_slow = false;
    }
  }
  return view;
}

void UploadProgress::update(const HttpProgress& progress) {
  using HttpPhase = HttpProgress::Phase;
  if (progress.phase == HttpPhase::kReceiving ||
      progress.phase == HttpPhase::kDone) {
    line_.erase();
    return;
  }
  measure_.size = progress.body_size;
  if (progress.phase != HttpPhase::kConnecting) {
    const std::uint64_t taken = bytes_taken(progress);
    window_.add(progress.elapsed, taken);
    if (!first_sent_) first_sent_ = progress.elapsed;
    measure_.taken = taken;
    const auto span = progress.elapsed - *first_sent_;
    if (span >= kShortestWindow) {
      measure_.rate = static_cast<double>(taken) /
                      std::chrono::duration<double>(span).count();
    }
  }
  const UploadView view = upload_view(progress, window_, limit_, warned_);
  warned_ = view.too_slow;
  if (progress.elapsed < kQuietWait || !line_.enabled()) return;
  line_.show(progress_line(view, line_.columns()));
}

}  // namespace vandrel
