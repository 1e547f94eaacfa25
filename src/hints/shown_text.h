// How an address or a text from outside is shown in a hint: on one line, its
// controls escaped, an address without its password, and a list of texts as
// one phrase.
#ifndef VANDREL_HINTS_SHOWN_TEXT_H_
#define VANDREL_HINTS_SHOWN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/escape.h"
#include "base/password_mask.h"

namespace vandrel {

// `text` as a person may read it on one line of a terminal.
inline std::string shown(std::string_view text) {
  return escape_controls(text);
}

// An address or URL as shown: without its password.
inline std::string shown_address(std::string_view address) {
  return shown(mask_password(address));
}

// The texts that `text` gives of `items`, each as shown, as a phrase: "a",
// "a and b", "a, b and c"; empty for no items.
template <typename Item, typename Text>
std::string shown_list(const std::vector<Item>& items, Text text) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
    list += shown(text(items[i]));
  }
  return list;
}

// `items`, each as shown, as a phrase: "a", "a and b", "a, b and c".
inline std::string shown_list(const std::vector<std::string>& items) {
  return shown_list(
      items, [](const std::string& item) { return std::string_view(item); });
}

}  // namespace vandrel

#endif  // VANDREL_HINTS_SHOWN_TEXT_H_
