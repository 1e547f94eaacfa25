// UTF-8 checks on raw bytes: whether a text is well formed, and where one
// character's encoding ends. Overlong forms, surrogates and values above
// U+10FFFF are not well formed.
#ifndef VANDREL_UTF8_H_
#define VANDREL_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

// Returns the length in bytes (1 to 4) of the well-formed character that starts
// at `text[pos]`, or 0 when the bytes there do not form one. `pos` must be
// less than `text.size()`.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// True when all of `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// Returns `text` with every byte that does not belong to a well-formed
// character replaced by U+FFFD, for showing a text that need not be UTF-8.
std::string lossy_utf8(std::string_view text);

}  // namespace vandrel

#endif  // VANDREL_UTF8_H_
