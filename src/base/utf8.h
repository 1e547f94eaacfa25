// UTF-8 on raw bytes: whether a text is well formed, where one character's
// encoding ends, where a byte is in lines and columns, and writing code
// points and UTF-16 units as UTF-8. Overlong
// forms, surrogates and values above U+10FFFF are not well formed.
#ifndef VANDREL_BASE_UTF8_H_
#define VANDREL_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vandrel {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// The bytes at the start of a text that make one character, or one error.
struct Utf8Unit {
  std::size_t length;  // at least 1
  bool well_formed;
};

// Returns the well-formed character that starts at `text[pos]`, or else the
// maximal subpart of an ill-formed sequence there: the longest run of bytes
// that begins a well-formed character (at least the one byte). Decoders that
// replace errors give each such subpart one U+FFFD. `pos` must be less than
// `text.size()`.
Utf8Unit next_utf8_unit(std::string_view text, std::size_t pos);

// Returns the length in bytes (1 to 4) of the well-formed character that starts
// at `text[pos]`, or 0 when the bytes there do not form one. `pos` must be
// less than `text.size()`.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// Returns the length of the longest prefix of `text` that is well-formed UTF-8;
// it ends at a character boundary. Equals text.size() for valid input.
std::size_t valid_utf8_prefix(std::string_view text);

// True when all of `text` is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view text) {
  return valid_utf8_prefix(text) == text.size();
}

// Returns the longest start of `text` of at most `max_bytes` bytes that does
// not end inside a character: a well-formed character is kept whole or left
// out whole (an ill-formed byte counts as one of its own).
std::string_view utf8_prefix_within(std::string_view text,
                                    std::size_t max_bytes);

// Returns the line and the column, both counted from 1, of the byte at
// `offset` of `text` (its end when `offset` is past it): lines end at line
// feeds, and columns count characters, not bytes.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text,
                                                    std::size_t offset);

// Returns `text` with every byte that does not belong to a well-formed
// character replaced by U+FFFD, for showing a text that need not be UTF-8.
std::string lossy_utf8(std::string_view text);

// Appends `bytes` with each maximal subpart of an ill-formed sequence replaced
// by U+FFFD, as the Encoding Standard's UTF-8 decoder does.
void append_well_formed_utf8(std::string_view bytes, std::string& text);

// Appends the UTF-8 form of `code_point`, which must be a scalar value (not a
// surrogate, at most U+10FFFF).
void append_utf8(char32_t code_point, std::string& text);

// Appends the UTF-8 form of the UTF-16 `units`; a surrogate without its
// partner becomes U+FFFD.
void append_utf16(std::u16string_view units, std::string& text);

}  // namespace vandrel

#endif  // VANDREL_BASE_UTF8_H_
