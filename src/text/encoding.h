// The encodings of the WHATWG Encoding Standard, their names, and "get an
// encoding" from a label.
#ifndef VANDREL_TEXT_ENCODING_H_
#define VANDREL_TEXT_ENCODING_H_

#include <optional>
#include <string_view>

namespace vandrel {

// In the order of the Standard's table of names and labels.
enum class Encoding {
  kUtf8,
  kIbm866,
  kIso8859_2,
  kIso8859_3,
  kIso8859_4,
  kIso8859_5,
  kIso8859_6,
  kIso8859_7,
  kIso8859_8,
  kIso8859_8I,
  kIso8859_10,
  kIso8859_13,
  kIso8859_14,
  kIso8859_15,
  kIso8859_16,
  kKoi8R,
  kKoi8U,
  kMacintosh,
  kWindows874,
  kWindows1250,
  kWindows1251,
  kWindows1252,
  kWindows1253,
  kWindows1254,
  kWindows1255,
  kWindows1256,
  kWindows1257,
  kWindows1258,
  kXMacCyrillic,
  kGbk,
  kGb18030,
  kBig5,
  kEucJp,
  kIso2022Jp,
  kShiftJis,
  kEucKr,
  kReplacement,
  kUtf16Be,
  kUtf16Le,
  kXUserDefined,
};

inline constexpr int kEncodingCount =
    static_cast<int>(Encoding::kXUserDefined) + 1;

// Returns the encoding that `label` names (ASCII whitespace around it ignored,
// letters matched without regard to ASCII case), or std::nullopt for a label
// that the Standard does not define.
std::optional<Encoding> get_encoding(std::string_view label);

// Returns the encoding's name as the Standard spells it, e.g. "Shift_JIS".
std::string_view encoding_name(Encoding encoding);

}  // namespace vandrel

#endif  // VANDREL_TEXT_ENCODING_H_
