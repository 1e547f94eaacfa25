// How deeply a TOML document nests its tables and values, measured before the
// reader sees it: toml++ limits the nesting of arrays and inline tables but
// not that of the tables a dotted key or a table header makes, and it builds
// and frees its tree recursively, so that a key of a few hundred thousand
// parts (`x.a.a.a...a = 1`) would overflow the stack.
#ifndef VANDREL_CONFIG_TOML_DEPTH_H_
#define VANDREL_CONFIG_TOML_DEPTH_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace vandrel {

// The deepest nesting that a configuration may have; printers need two levels.
inline constexpr std::size_t kMaxTomlDepth = 1000;

// Returns the byte offset in `text` at which its nesting first goes past
// `max_depth` levels, or nullopt when it never does. Every part of a table
// header or of a key counts as a level, and so does every array and inline
// table opened in a value; strings and comments count nothing. The count
// never falls short of the depth of the reader's tree, for text that does not
// parse as TOML too.
std::optional<std::size_t> find_excess_nesting(std::string_view text,
                                               std::size_t max_depth);

}  // namespace vandrel

#endif  // VANDREL_CONFIG_TOML_DEPTH_H_
