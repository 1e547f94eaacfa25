// Sizes, rates and durations as a person is shown them, in the progress and
// waiting lines, the hints and the error line: "1.5 MiB", "250.0 KiB/s",
// "0:27", "30 s", "(29 s left)". One home, so that every place writes them
// alike.
#ifndef VANDREL_BASE_SHOWN_UNITS_H_
#define VANDREL_BASE_SHOWN_UNITS_H_

#include <chrono>
#include <string>

namespace vandrel {

struct SizeUnit {
  double scale;  // bytes in one unit
  const char* name;
};

// Returns the unit in which `bytes` reads as a number below 1024: B, KiB,
// MiB, GiB or TiB.
SizeUnit unit_for(double bytes);

// Returns `bytes` in `unit`, without the unit's name: "1.5", or "512" for
// bytes.
std::string in_unit(double bytes, SizeUnit unit);

// Returns `bytes` in the unit of unit_for(bytes): "1.5 MiB", "512 B".
std::string size_text(double bytes);

// Returns `bytes_per_second` as a size per second: "250.0 KiB/s".
std::string rate_text(double bytes_per_second);

// Returns `seconds` rounded up, as a clock shows a time to go: "0:27",
// "12:05" or "1:02:03".
std::string clock_text(double seconds);

// Returns a bound as the error line and the hints name it: "30 s", or
// "1500 ms" for one that is not whole seconds.
std::string duration_text(std::chrono::milliseconds duration);

// Returns "(29 s left)" for `time_left`, the seconds rounded up; "(29 s)" as
// the narrower form.
std::string seconds_left_text(std::chrono::milliseconds time_left);
std::string seconds_left_short(std::chrono::milliseconds time_left);

}  // namespace vandrel

#endif  // VANDREL_BASE_SHOWN_UNITS_H_
