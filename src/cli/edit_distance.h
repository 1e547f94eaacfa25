// Edit distance between words, for suggesting the name that a mistyped
// command or option probably meant.
#ifndef VANDREL_CLI_EDIT_DISTANCE_H_
#define VANDREL_CLI_EDIT_DISTANCE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// Returns the number of single-byte insertions, deletions, replacements and
// swaps of neighbours that turn `from` into `to` (optimal string alignment).
std::size_t edit_distance(std::string_view from, std::string_view to);

// Returns the name in `names` that `typed` most likely stands for: one that
// `typed` begins, or one within two edits, letter case ignored; the nearest
// such name, the first of equals. nullopt when no name is that close.
std::optional<std::string> similar_name(std::string_view typed,
                                        const std::vector<std::string>& names);

}  // namespace vandrel

#endif  // VANDREL_CLI_EDIT_DISTANCE_H_
