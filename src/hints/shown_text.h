// How an address or a text from outside is shown in a hint: on one line, its
// controls escaped, and an address without its password.
#ifndef VANDREL_HINTS_SHOWN_TEXT_H_
#define VANDREL_HINTS_SHOWN_TEXT_H_

#include <string>
#include <string_view>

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

}  // namespace vandrel

#endif  // VANDREL_HINTS_SHOWN_TEXT_H_
