// Keeps the TOML reader away from the code points that it mishandles. toml++
// asks whether a non-ASCII character is blank with a lookup that, for most
// code points from U+00A1 to U+0499, U+2C5E to U+3057 and U+FB26 to U+FEFE,
// ends in __builtin_unreachable: undefined behaviour on characters such as
// "é" or "§" after a value, or first on the line after a line-ending
// backslash in a """ string. So each such code point of a document is swapped
// for one that the lookup answers at once, of the same UTF-8 length and not
// found in the document, and what comes out of the reader is swapped back.
// Lines, columns and byte offsets stay the same, and so does every answer of
// the reader: it treats all of these code points alike.
#ifndef VANDREL_CONFIG_TOML_CODE_POINT_SWAP_H_
#define VANDREL_CONFIG_TOML_CODE_POINT_SWAP_H_

#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.h"

namespace vandrel {

class CodePointSwap {
 public:
  // Returns the swap for `text`, which must be valid UTF-8; a TomlError when
  // the text holds so many different code points from U+0080 to U+07FF that
  // some mishandled one finds no unused partner of two bytes (more than 870).
  static Result<CodePointSwap> for_text(std::string_view text);

  // Returns `text` with each code point of the swap exchanged for its partner;
  // applied twice, it gives the text back. Other code points, and bytes that
  // are not UTF-8, stay as they are.
  std::string apply(std::string_view text) const;

 private:
  std::unordered_map<char32_t, char32_t> partner_;  // both ways
};

}  // namespace vandrel

#endif  // VANDREL_CONFIG_TOML_CODE_POINT_SWAP_H_
