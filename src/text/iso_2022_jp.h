// The Encoding Standard's ISO-2022-JP decoder, its state machine written out:
// escape sequences switch between ASCII, JIS X 0201 Roman, JIS X 0201
// katakana and JIS X 0208 pairs, and every error is one U+FFFD.
#ifndef VANDREL_TEXT_ISO_2022_JP_H_
#define VANDREL_TEXT_ISO_2022_JP_H_

#include <string>
#include <string_view>

namespace vandrel {

// Appends `bytes` decoded as ISO-2022-JP. The JIS X 0208 pairs come from
// ICU's tables (text/multi_byte_index.h): when the ICU module cannot be
// loaded, each pair is an error.
void decode_iso_2022_jp(std::string_view bytes, std::string& text);

}  // namespace vandrel

#endif  // VANDREL_TEXT_ISO_2022_JP_H_
