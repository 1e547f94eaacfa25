// The dynamic-programming distance with three rows, and the suggestion rule.
#include "cli/edit_distance.h"

#include <algorithm>

#include "base/ascii.h"

namespace vandrel {

std::size_t edit_distance(std::string_view from, std::string_view to) {
  // previous2, previous and current are rows i-2, i-1 and i of the table whose
  // cell [i][j] is the distance from from[0, i) to to[0, j).
  std::vector<std::size_t> previous2(to.size() + 1);
  std::vector<std::size_t> previous(to.size() + 1);
  std::vector<std::size_t> current(to.size() + 1);
  for (std::size_t j = 0; j <= to.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t replace_cost = from[i - 1] == to[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + replace_cost});
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] &&
          from[i - 2] == to[j - 1]) {
        current[j] = std::min(current[j], previous2[j - 2] + 1);
      }
    }
    std::swap(previous2, previous);
    std::swap(previous, current);
  }
  return previous[to.size()];
}

std::optional<std::string> similar_name(std::string_view typed,
                                        const std::vector<std::string>& names) {
  constexpr std::size_t kMaxEdits = 2;
  const std::string typed_lower = ascii_lower(typed);
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const std::string& name : names) {
    const std::string name_lower = ascii_lower(name);
    const std::size_t distance = edit_distance(typed_lower, name_lower);
    const bool begins =
        !typed_lower.empty() && name_lower.starts_with(typed_lower);
    // Two edits turn a word of two letters into almost any other; a word
    // counts as near only when it keeps more letters than it changes.
    const bool near = distance <= kMaxEdits && distance < typed.size();
    if (!begins && !near) continue;
    if (!best || distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace vandrel
