// The names of files on the simulated USB storage: how a name is taken from
// the last segment of a request path, and which names are print files.
#ifndef VANDREL_SIMULATOR_FILE_NAME_H_
#define VANDREL_SIMULATOR_FILE_NAME_H_

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::sim {

// Returns the percent-decoded `segment`, or nullopt when it is no name the
// storage can hold: empty, a bad percent escape, not UTF-8, holding "/", a
// NUL or another control character, or beginning with "." (which the
// storage keeps for its own files).
std::optional<std::string> decode_file_name(std::string_view segment);

// True when `name` ends in an extension of a print file: .g, .gc, .gco,
// .gcode, .bgc or .bgcode, in any letter case.
bool is_print_file_name(std::string_view name);

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_FILE_NAME_H_
