// The progress line: its parts for each phase, laid out by fit_line; the rate
// over a window of five seconds.
#include "commands/upload_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

struct SizeUnit {
  double scale;
  const char* name;
};

// The unit in which `bytes` reads as a number below 1024.
SizeUnit unit_for(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  SizeUnit unit{1, kUnits[0]};
  for (std::size_t i = 1; i < std::size(kUnits) && bytes >= 1024 * unit.scale;
       ++i) {
    unit = {unit.scale * 1024, kUnits[i]};
  }
  return unit;
}

// `bytes` in `unit`, without the unit's name: "1.5", or "512" for bytes.
std::string in_unit(double bytes, SizeUnit unit) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, unit.scale == 1 ? "%.0f" : "%.1f",
                bytes / unit.scale);
  return buffer;
}

std::string size_text(double bytes) {
  const SizeUnit unit = unit_for(bytes);
  return in_unit(bytes, unit) + " " + unit.name;
}

std::string duration_text(double seconds) {
  // Rounded up to whole seconds by hand: std::ceil would link libm for this
  // one call.
  auto whole = static_cast<long long>(seconds);
  if (static_cast<double>(whole) < seconds) ++whole;
  char buffer[32];
  if (whole >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", whole / 3600,
                  whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
  }
  return buffer;
}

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

std::vector<std::string> warning_forms(std::chrono::seconds limit) {
  const std::string seconds = std::to_string(limit.count()) + " s";
  return {"too slow to finish within the " + seconds + " limit",
          "too slow for the " + seconds + " limit", "too slow for " + seconds};
}

// What the printer has taken: the bytes acknowledged where the connection
// tells, else those handed over.
std::uint64_t bytes_taken(const HttpProgress& progress) {
  return std::min(progress.body_acked.value_or(progress.body_sent),
                  progress.body_size);
}

}  // namespace

std::string progress_line(const UploadView& view, std::size_t columns) {
  // The seconds left of the bound, with the importance that they have in the
  // phase.
  const auto left = [&view](int importance) {
    return LinePart{
        {seconds_left_text(view.time_left), seconds_left_short(view.time_left)},
        importance,
        " "};
  };
  const LinePart warning{
      view.too_slow ? warning_forms(view.limit) : std::vector<std::string>{}, 7,
      "; "};
  const std::string percent = percent_text(view.taken, view.total);
  switch (view.phase) {
    case Phase::kConnecting:
      return fit_line(
          {{{"connecting to " + view.address, "connecting"}, 9, ""}, left(8)},
          columns);
    case Phase::kSending: {
      LinePart rate{{}, 3, ", "};
      LinePart to_go{{}, 8, ", "};
      if (view.rate) {
        rate.forms = {size_text(*view.rate) + "/s", ""};
        if (*view.rate > 0) {
          const std::string eta = duration_text(
              static_cast<double>(view.total - view.taken) / *view.rate);
          to_go.forms = {eta + " left", eta};
        } else {
          to_go.forms = {"stalled"};
        }
      }
      return fit_line({{{"Uploading", ""}, 1, ""},
                       {{percent}, 9, " "},
                       {sizes_forms(view.taken, view.total), 2, " "},
                       rate,
                       to_go,
                       warning},
                      columns);
    }
    case Phase::kDraining:
      return fit_line(
          {{{"Uploaded", ""}, 1, ""},
           {{percent}, 9, " "},
           {sizes_forms(view.taken, view.total), 2, " "},
           {{"waiting for the printer to take the rest and to answer",
             "waiting for the printer", ""},
            4,
            "; "},
           left(3),
           warning},
          columns);
    case Phase::kAwaitingReply:
      return fit_line(
          {{{"Uploaded", ""}, 1, ""},
           {{size_text(static_cast<double>(view.total)), ""}, 2, " "},
           {{"waiting for the printer's reply", "waiting for the reply"},
            9,
            "; "},
           left(8)},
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

UploadView upload_view(const HttpProgress& progress, const RateWindow& window,
                       std::chrono::seconds limit) {
  UploadView view;
  view.address = std::string(progress.address);
  view.total = progress.body_size;
  view.taken = bytes_taken(progress);
  view.limit = limit;
  view.time_left = progress.time_left;
  switch (progress.phase) {
    case HttpProgress::Phase::kConnecting:
      view.phase = Phase::kConnecting;
      return view;
    case HttpProgress::Phase::kSending:
      view.phase = Phase::kSending;
      break;
    default:
      view.phase =
          view.taken < view.total ? Phase::kDraining : Phase::kAwaitingReply;
      break;
  }
  if (view.phase == Phase::kAwaitingReply) return view;
  view.rate = window.rate();
  if (view.rate) {
    // What is left at the measured rate, against what is left of the bound;
    // a rate of nothing at all finishes never.
    const double needed =
        *view.rate > 0
            ? static_cast<double>(view.total - view.taken) / *view.rate
            : HUGE_VAL;
    view.too_slow =
        needed > std::chrono::duration<double>(progress.time_left).count();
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
  if (progress.phase != HttpPhase::kConnecting) {
    window_.add(progress.elapsed, bytes_taken(progress));
  }
  if (progress.elapsed < kQuietWait) return;
  line_.show(
      progress_line(upload_view(progress, window_, limit_), line_.columns()));
}

}  // namespace vandrel
