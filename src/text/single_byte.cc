// The ICU converter names, the corrections to ICU, and ISO-8859-16. Each index
// was checked byte by byte against the Standard's index tables.
#include "text/single_byte.h"

#include <mutex>

#include "base/utf8.h"
#include "text/icu_converter.h"

namespace vandrel {
namespace {

constexpr int kFirst = static_cast<int>(Encoding::kIbm866);
constexpr int kLast = static_cast<int>(Encoding::kXMacCyrillic);
constexpr int kSingleByteCount = kLast - kFirst + 1;
constexpr char16_t kNone = u'\uFFFD';

int slot(Encoding encoding) { return static_cast<int>(encoding) - kFirst; }

// The ICU converter for each single-byte encoding, in the order of Encoding.
// ISO-8859-8-I decodes exactly as ISO-8859-8. Below 0x80 every single-byte
// decoder returns the byte itself, so ICU's IBM866 oddities there (0x1A, 0x1C
// and 0x7F are permuted) never show.
constexpr const char* kIcuNames[kSingleByteCount] = {
    "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",
    "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
    "ISO-8859-8",   "ISO-8859-10",  "ISO-8859-13",  "ISO-8859-14",
    "ISO-8859-15",  nullptr,        "KOI8-R",       "KOI8-U",
    "macintosh",    "windows-874",  "windows-1250", "windows-1251",
    "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic",
};

struct Correction {
  Encoding encoding;
  unsigned char byte;
  char16_t code_point;  // kNone: the Standard's index has no entry
};

// The bytes that ICU decodes otherwise than the Standard.
constexpr Correction kCorrections[] = {
    // KOI8-U is the Standard's KOI8-RU variant at these two bytes.
    {Encoding::kKoi8U, 0xAE, u'\u045E'},
    {Encoding::kKoi8U, 0xBE, u'\u040E'},
    // ICU maps these to private-use code points.
    {Encoding::kWindows874, 0xDB, kNone},
    {Encoding::kWindows874, 0xDC, kNone},
    {Encoding::kWindows874, 0xDD, kNone},
    {Encoding::kWindows874, 0xDE, kNone},
    {Encoding::kWindows874, 0xFC, kNone},
    {Encoding::kWindows874, 0xFD, kNone},
    {Encoding::kWindows874, 0xFE, kNone},
    {Encoding::kWindows874, 0xFF, kNone},
    {Encoding::kWindows1253, 0xAA, kNone},
    {Encoding::kWindows1255, 0xCA, u'\u05BA'},
};

// ISO-8859-16 is Latin-1 (0x80 to 0xFF as U+0080 to U+00FF) but for these.
constexpr std::pair<unsigned char, char16_t> kIso8859_16[] = {
    {0xA1, u'\u0104'}, {0xA2, u'\u0105'}, {0xA3, u'\u0141'}, {0xA4, u'\u20AC'},
    {0xA5, u'\u201E'}, {0xA6, u'\u0160'}, {0xA8, u'\u0161'}, {0xAA, u'\u0218'},
    {0xAC, u'\u0179'}, {0xAE, u'\u017A'}, {0xAF, u'\u017B'}, {0xB2, u'\u010C'},
    {0xB3, u'\u0142'}, {0xB4, u'\u017D'}, {0xB5, u'\u201D'}, {0xB8, u'\u017E'},
    {0xB9, u'\u010D'}, {0xBA, u'\u0219'}, {0xBC, u'\u0152'}, {0xBD, u'\u0153'},
    {0xBE, u'\u0178'}, {0xBF, u'\u017C'}, {0xC3, u'\u0102'}, {0xC5, u'\u0106'},
    {0xD0, u'\u0110'}, {0xD1, u'\u0143'}, {0xD5, u'\u0150'}, {0xD7, u'\u015A'},
    {0xD8, u'\u0170'}, {0xDD, u'\u0118'}, {0xDE, u'\u021A'}, {0xE3, u'\u0103'},
    {0xE5, u'\u0107'}, {0xF0, u'\u0111'}, {0xF1, u'\u0144'}, {0xF5, u'\u0151'},
    {0xF7, u'\u015B'}, {0xF8, u'\u0171'}, {0xFD, u'\u0119'}, {0xFE, u'\u021B'},
};

SingleByteIndex build_index(Encoding encoding) {
  SingleByteIndex index;
  index.fill(kNone);
  if (encoding == Encoding::kIso8859_16) {
    for (std::size_t k = 0; k < index.size(); ++k)
      index[k] = static_cast<char16_t>(0x80 + k);
    for (const auto& [byte, code_point] : kIso8859_16)
      index[byte - 0x80u] = code_point;
    return index;
  }
  auto converter = IcuConverter::open(kIcuNames[slot(encoding)]);
  if (!converter) return index;
  std::string upper_half;
  for (int byte = 0x80; byte <= 0xFF; ++byte)
    upper_half += static_cast<char>(byte);
  // Every byte gives one unit: its code point or the U+FFFD of an error.
  const std::u16string units =
      converter->decode(upper_half, recover_as_icu_found);
  if (units.size() != index.size()) return index;
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = units[k];
  for (const auto& correction : kCorrections)
    if (correction.encoding == encoding)
      index[correction.byte - 0x80u] = correction.code_point;
  return index;
}

}  // namespace

bool is_single_byte(Encoding encoding) {
  const int value = static_cast<int>(encoding);
  return value >= kFirst && value <= kLast;
}

const SingleByteIndex& single_byte_index(Encoding encoding) {
  static std::once_flag built[kSingleByteCount];
  static SingleByteIndex indexes[kSingleByteCount];
  const int k = slot(encoding);
  std::call_once(built[k], [&] { indexes[k] = build_index(encoding); });
  return indexes[k];
}

void decode_single_byte(std::string_view bytes, Encoding encoding,
                        std::string& text) {
  const SingleByteIndex& index = single_byte_index(encoding);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      text += c;
    else
      append_utf8(index[byte - 0x80u], text);
  }
}

}  // namespace vandrel
