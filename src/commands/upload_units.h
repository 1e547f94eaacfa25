// Sizes, rates and durations as the upload's progress line and the hints
// write them: "1.5 MiB", "250.0 KiB/s", "0:27".
#ifndef VANDREL_COMMANDS_UPLOAD_UNITS_H_
#define VANDREL_COMMANDS_UPLOAD_UNITS_H_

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

// Returns `seconds` rounded up, as "0:27", "12:05" or "1:02:03".
std::string duration_text(double seconds);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_UPLOAD_UNITS_H_
