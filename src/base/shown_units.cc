// The binary units of sizes, and durations in seconds or as a clock.
#include "base/shown_units.h"

#include <cstdio>
#include <iterator>

namespace vandrel {

SizeUnit unit_for(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  SizeUnit unit{1, kUnits[0]};
  for (std::size_t i = 1; i < std::size(kUnits) && bytes >= 1024 * unit.scale;
       ++i) {
    unit = {unit.scale * 1024, kUnits[i]};
  }
  return unit;
}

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

std::string rate_text(double bytes_per_second) {
  return size_text(bytes_per_second) + "/s";
}

std::string clock_text(double seconds) {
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

std::string duration_text(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0)
    return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

std::string seconds_left_short(std::chrono::milliseconds time_left) {
  const long long seconds = (time_left.count() + 999) / 1000;
  return "(" + std::to_string(seconds) + " s)";
}

std::string seconds_left_text(std::chrono::milliseconds time_left) {
  std::string text = seconds_left_short(time_left);
  text.insert(text.size() - 1, " left");
  return text;
}

}  // namespace vandrel
