// ICU's converters decode one pair at a time; a pair counts when ICU gives
// exactly one code point for it. Checked pointer by pointer against the
// Standard's index files: ICU gives private-use code points for user-defined
// and vendor areas that the Standard's three indexes leave empty (they hold no
// private-use code point at all), and its Big5-HKSCS lacks or has private-use
// code points for the Big5 entries below, which are the Standard's. Apart
// from those, ICU 72's tables agree with the Standard's at every pointer.
#include "text/multi_byte_index.h"

#include <cstddef>
#include <mutex>
#include <string>

#include "text/icu_converter.h"

namespace vandrel {
namespace {

struct IndexEntry {
  std::size_t pointer;
  char32_t code_point;
};

// The Standard's Big5 entries that ICU's Big5-HKSCS lacks or, for 32 of
// them, has private-use code points for: characters that Unicode has added
// since HKSCS was mapped (U+31C0 to U+31CF, U+23DA, U+23DB, U+9FA6 to
// U+9FB3).
constexpr IndexEntry kBig5Corrections[] = {
    {1008, U'\u9F97'},  {1016, U'\u9F96'},  {1099, U'\u31C0'},
    {1100, U'\u31C1'},  {1101, U'\u31C2'},  {1102, U'\u31C3'},
    {1103, U'\u31C4'},  {1105, U'\u31C5'},  {1108, U'\u31C6'},
    {1109, U'\u31C7'},  {1112, U'\u31C8'},  {1114, U'\u31C9'},
    {1115, U'\u31CA'},  {1116, U'\u31CB'},  {1117, U'\u31CC'},
    {1119, U'\u31CD'},  {1120, U'\u31CE'},  {1170, U'\u23DA'},
    {1171, U'\u23DB'},  {1730, U'\u9FA6'},  {1772, U'\u9FA7'},
    {1779, U'\u9FA8'},  {1812, U'\u9FA9'},  {1814, U'\u9FAA'},
    {1816, U'\u9FAB'},  {1821, U'\u9FAC'},  {1844, U'\u9FAD'},
    {1845, U'\u9FAE'},  {1847, U'\u9FAF'},  {1866, U'\u9FB2'},
    {1892, U'\u9FB3'},  {2082, U'\u7BB8'},  {2088, U'\u7C06'},
    {2103, U'\u7CCE'},  {2114, U'\u7DD2'},  {2123, U'\u7E1D'},
    {2148, U'\u8005'},  {2151, U'\u8028'},  {2221, U'\u83C1'},
    {2239, U'\u84A8'},  {2244, U'\u840F'},  {2303, U'\u89A6'},
    {2304, U'\u89A9'},  {2354, U'\u8D77'},  {2400, U'\u90FD'},
    {2413, U'\u92B9'},  {2477, U'\u975C'},  {2498, U'\u97FF'},
    {2605, U'\u9F16'},  {2673, U'\u8503'},  {2746, U'\u5159'},
    {2747, U'\u515B'},  {2748, U'\u515D'},  {2749, U'\u515E'},
    {2771, U'\u936E'},  {2780, U'\u7479'},  {2990, U'\u6D67'},
    {3087, U'\u799B'},  {3259, U'\u9097'},  {3301, U'\u975D'},
    {3436, U'\u701E'},  {3451, U'\u5B28'},  {4136, U'\u7201'},
    {4138, U'\u77D7'},  {4141, U'\u7E87'},  {4182, U'\u99D6'},
    {4206, U'\u91D4'},  {4220, U'\u60DE'},  {4230, U'\u6FB6'},
    {4241, U'\u8F36'},  {4258, U'\u4FBB'},  {4273, U'\u71DF'},
    {4279, U'\u9104'},  {4282, U'\u9DF0'},  {4294, U'\u83CF'},
    {4329, U'\u5C10'},  {4330, U'\u79E3'},  {4349, U'\u5A67'},
    {4419, U'\u8F0B'},  {4422, U'\u7B51'},  {4494, U'\u62D0'},
    {4624, U'\u6062'},  {4694, U'\u75F9'},  {4708, U'\u6C4A'},
    {4742, U'\u9B2E'},  {4748, U'\u9F17'},  {4815, U'\u50ED'},
    {4828, U'\u5F0C'},  {4902, U'\u880F'},  {4922, U'\u62CE'},
    {4982, U'\u7468'},  {4992, U'\u7162'},  {4997, U'\u7250'},
    {5432, U'\u2400'},  {5433, U'\u2401'},  {5434, U'\u2402'},
    {5435, U'\u2403'},  {5436, U'\u2404'},  {5437, U'\u2405'},
    {5438, U'\u2406'},  {5439, U'\u2407'},  {5440, U'\u2408'},
    {5441, U'\u2409'},  {5442, U'\u240A'},  {5443, U'\u240B'},
    {5444, U'\u240C'},  {5445, U'\u240D'},  {5446, U'\u240E'},
    {5447, U'\u240F'},  {5448, U'\u2410'},  {5449, U'\u2411'},
    {5450, U'\u2412'},  {5451, U'\u2413'},  {5452, U'\u2414'},
    {5453, U'\u2415'},  {5454, U'\u2416'},  {5455, U'\u2417'},
    {5456, U'\u2418'},  {5457, U'\u2419'},  {5458, U'\u241A'},
    {5459, U'\u241B'},  {5460, U'\u241C'},  {5461, U'\u241D'},
    {5462, U'\u241E'},  {5463, U'\u241F'},  {5464, U'\u2421'},
    {10942, U'\u5EF4'}, {10946, U'\u65E0'}, {10948, U'\u7676'},
    {10950, U'\u96B6'}, {10957, U'\u3003'}, {10958, U'\u4EDD'},
    {11204, U'\u31CF'}, {11210, U'\u9FB0'}, {11212, U'\u9FB1'},
    {19028, U'\u5029'}, {19035, U'\u507D'}, {19088, U'\u5305'},
    {19096, U'\u5344'}, {19112, U'\u537F'}, {19162, U'\u5605'},
    {19240, U'\u5A77'}, {19299, U'\u5E75'}, {19305, U'\u5ED0'},
    {19326, U'\u5F58'}, {19355, U'\u60A4'}, {19398, U'\u6490'},
    {19439, U'\u6674'}, {19454, U'\u675E'}, {19553, U'\u6C9C'},
    {19554, U'\u6E1D'}, {19557, U'\u6E2F'}, {19611, U'\u716E'},
    {19643, U'\u732A'}, {19672, U'\u745C'}, {19697, U'\u74E9'},
    {19748, U'\u7809'},
};

struct IndexSource {
  const char* icu_name;
  std::size_t pointer_count;
  // The bytes of `pointer` in the encoding of icu_name.
  std::string (*bytes_of)(std::size_t pointer);
};

std::string pair(std::size_t lead, std::size_t trail) {
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

std::string big5_bytes(std::size_t pointer) {
  const std::size_t trail = pointer % 157;
  return pair(0x81 + pointer / 157, trail + (trail < 0x3F ? 0x40 : 0x62));
}

std::string euc_kr_bytes(std::size_t pointer) {
  return pair(0x81 + pointer / 190, 0x41 + pointer % 190);
}

// ISO-2022-JP's JIS X 0208 pairs are EUC-JP's with the high bits set, and
// ICU's EUC-JP converter has the NEC and IBM rows that its ISO-2022-JP
// converter has too.
std::string jis0208_bytes(std::size_t pointer) {
  return pair(0xA1 + pointer / 94, 0xA1 + pointer % 94);
}

IndexSource source_of(MultiByteIndexName name) {
  switch (name) {
    case MultiByteIndexName::kBig5:
      return {"Big5-HKSCS", 126 * 157, big5_bytes};
    case MultiByteIndexName::kEucKr:
      return {"windows-949", 126 * 190, euc_kr_bytes};
    case MultiByteIndexName::kJis0208:
      return {"euc-jp-2007", 94 * 94, jis0208_bytes};
  }
  return {};
}

bool is_private_use(char32_t code_point) {
  return (code_point >= 0xE000 && code_point <= 0xF8FF) ||
         code_point >= 0xF0000;
}

// The one code point that `units` hold, or kNoCodePoint when they hold none,
// several, an error's U+FFFD or a private-use code point.
char32_t only_code_point(std::u16string_view units) {
  char32_t code_point = kNoCodePoint;
  if (units.size() == 1 && (units[0] < 0xD800 || units[0] > 0xDFFF))
    code_point = units[0];
  else if (units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF &&
           units[1] >= 0xDC00 && units[1] <= 0xDFFF)
    code_point = 0x10000 + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
  if (code_point == kReplacementCharacter || is_private_use(code_point))
    return kNoCodePoint;
  return code_point;
}

MultiByteIndex build_index(MultiByteIndexName name) {
  const IndexSource source = source_of(name);
  MultiByteIndex index(source.pointer_count, kNoCodePoint);
  auto converter = IcuConverter::open(source.icu_name);
  if (!converter) return index;
  for (std::size_t pointer = 0; pointer < index.size(); ++pointer)
    index[pointer] = only_code_point(
        converter->decode(source.bytes_of(pointer), recover_as_icu_found));
  if (name == MultiByteIndexName::kBig5) {
    for (const IndexEntry& entry : kBig5Corrections)
      index[entry.pointer] = entry.code_point;
  }
  return index;
}

}  // namespace

const MultiByteIndex& multi_byte_index(MultiByteIndexName name) {
  constexpr int kIndexCount = 3;
  static std::once_flag built[kIndexCount];
  static MultiByteIndex indexes[kIndexCount];
  const auto k = static_cast<std::size_t>(name);
  std::call_once(built[k], [&] { indexes[k] = build_index(name); });
  return indexes[k];
}

}  // namespace vandrel
