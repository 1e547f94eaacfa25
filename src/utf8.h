// Well-formed UTF-8, as the Unicode standard defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no stray or missing continuation bytes.
#ifndef VANDREL_UTF8_H_
#define VANDREL_UTF8_H_

#include <string_view>

namespace vandrel {

// True when every byte of `bytes` belongs to a well-formed UTF-8 sequence; the
// empty text is valid.
bool is_valid_utf8(std::string_view bytes);

}  // namespace vandrel

#endif  // VANDREL_UTF8_H_
