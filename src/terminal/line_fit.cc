// fit_line: one form index per part, advanced one step at a time.
#include "terminal/line_fit.h"

namespace vandrel {
namespace {

// Starts with the first form of each part and joins them anew after every single step to a later
// form. The indexes only grow, so the loop ends either with a line that fits or with no form left
// to try.
std::string join(const std::vector<LinePart>& parts,
                 const std::vector<std::size_t>& chosen) {
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].forms.empty()) continue;
    const std::string& form = parts[i].forms[chosen[i]];
    if (form.empty()) continue;
    if (!line.empty()) line += parts[i].separator;
    line += form;
  }
  return line;
}

}  // namespace

std::string fit_line(const std::vector<LinePart>& parts, std::size_t columns) {
  std::vector<std::size_t> chosen(parts.size(), 0);
  for (;;) {
    std::string line = join(parts, chosen);
    if (line.size() <= columns) return line;
    std::size_t shrink = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Adding one on the left also skips a part without forms, where size() - 1 would wrap
      // around.
      if (chosen[i] + 1 >= parts[i].forms.size()) continue;
      if (shrink == parts.size() ||
          parts[i].importance <= parts[shrink].importance)
        shrink = i;
    }
    if (shrink == parts.size()) {
      line.resize(columns);
      return line;
    }
    ++chosen[shrink];
  }
}

}  // namespace vandrel
