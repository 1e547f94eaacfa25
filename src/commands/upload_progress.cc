// UploadProgress: "\r" + the line + "erase to end of line", throttled to four
// draws a second; the line is cut to the terminal's width so that it never
// wraps, which would leave the carriage return redrawing only the last row.
#include "commands/upload_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "base/line_output.h"

namespace vandrel {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
// The rate is judged only after this long; the first moments of a connection
// say little.
constexpr std::chrono::duration<double> kWarnAfter = std::chrono::seconds(3);

std::string size_text(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
    bytes /= 1024;
    ++unit;
  }
  char buffer[32];
  if (unit == 0) {
    std::snprintf(buffer, sizeof buffer, "%.0f B", bytes);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1f %s", bytes, kUnits[unit]);
  }
  return buffer;
}

std::string duration_text(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char buffer[32];
  if (whole >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", whole / 3600,
                  whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
  }
  return buffer;
}

}  // namespace

std::string progress_text(std::uint64_t sent, std::uint64_t total,
                          std::chrono::duration<double> elapsed,
                          std::chrono::duration<double> limit) {
  std::string text = "Uploading " + size_text(static_cast<double>(sent)) +
                     " of " + size_text(static_cast<double>(total));
  if (total > 0) {
    text += " (" + std::to_string(sent * 100 / total) + "%)";
  }
  const double seconds = elapsed.count();
  if (seconds <= 0 || sent == 0) return text;
  const double rate = static_cast<double>(sent) / seconds;
  const double left = static_cast<double>(total - sent) / rate;
  text += ", " + size_text(rate) + "/s, " + duration_text(left) + " left";
  if (elapsed >= kWarnAfter && seconds + left > limit.count()) {
    text += "; too slow to finish within the " +
            std::to_string(static_cast<long long>(limit.count())) + " s limit";
  }
  return text;
}

UploadProgress::UploadProgress(int fd, std::uint64_t total,
                               std::chrono::seconds limit)
    : fd_(fd),
      active_(::isatty(fd) == 1),
      total_(total),
      limit_(limit),
      start_(std::chrono::steady_clock::now()) {}

void UploadProgress::update(std::uint64_t sent) {
  if (!active_) return;
  if (sent >= total_) {
    finish();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  draw(progress_text(sent, total_, now - start_, limit_));
}

void UploadProgress::finish() {
  if (!drawn_) return;
  drawn_ = false;
  // A progress line that cannot be drawn is not worth failing the upload for.
  write_all(fd_, "\r\x1b[K");
}

void UploadProgress::draw(std::string text) {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
      text.size() >= size.ws_col) {
    text.resize(size.ws_col - 1u);  // the text is ASCII, so bytes are columns
  }
  write_all(fd_, "\r" + text + "\x1b[K");
  drawn_ = true;
}

}  // namespace vandrel
