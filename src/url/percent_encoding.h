// The URL Standard's percent-encoding: the encode sets that the parser uses for
// http and https URLs, and percent-decoding.
#ifndef VANDREL_URL_PERCENT_ENCODING_H_
#define VANDREL_URL_PERCENT_ENCODING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel {

// The percent-encode sets of the parts of a special URL. Each contains the C0
// control percent-encode set, and every byte above 0x7F is in every set.
enum class PercentEncodeSet : std::uint8_t {
  kFragment = 1 << 0,
  kSpecialQuery = 1 << 1,
  kPath = 1 << 2,
  kUserinfo = 1 << 3,
};

// Appends `text` (UTF-8) to `out` with each byte of `set` written as "%" and
// two upper-case hex digits.
void append_percent_encoded(std::string_view text, PercentEncodeSet set,
                            std::string& out);

// Returns `text` with every "%" that is followed by two hex digits replaced by
// the byte they spell; everything else is kept as it is. Never fails.
std::string percent_decode(std::string_view text);

}  // namespace vandrel

#endif  // VANDREL_URL_PERCENT_ENCODING_H_
