// mask_password: reads the text more widely than a URL parser does, so that a
// password which breaks the URL still does not show.
#include "base/password_mask.h"

#include <algorithm>

#include "base/ascii.h"

namespace vandrel {

std::size_t scheme_prefix_length(std::string_view text) {
  const std::size_t end = text.find("://");
  if (end == std::string_view::npos || end == 0 || !is_ascii_alpha(text[0]))
    return 0;
  const std::string_view scheme = text.substr(0, end);
  const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
  });
  return valid ? end + 3 : 0;
}

std::string mask_password(std::string_view address) {
  const std::size_t start = scheme_prefix_length(address);
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(address);
  // A bracketed IPv6 host holds colons of its own.
  std::size_t name_start = start;
  if (address.substr(start).starts_with('[')) {
    const std::size_t close = address.find(']', start);
    if (close != std::string_view::npos && close < at) name_start = close;
  }
  const std::size_t colon = address.find(':', name_start);
  if (colon == std::string_view::npos || colon > at)
    return std::string(address);
  return std::string(address.substr(0, colon + 1)) + "***" +
         std::string(address.substr(at));
}

}  // namespace vandrel
