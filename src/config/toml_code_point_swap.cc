#include "config/toml_code_point_swap.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_set>
#include <utility>

#include "base/utf8.h"

namespace vandrel {
namespace {

// The lookup (toml++'s is_non_ascii_horizontal_whitespace, the same in 3.3
// and 3.4) answers at once below U+00A0 and above U+FEFF. Between them it
// splits the code points into blocks of 0x3FA from U+00A0 and answers "no" at
// once for a block whose bit in this mask is set; it answers U+00A0, U+3000
// and U+FEFF "yes"; blocks 5 and 7 have cases of their own. Every other code
// point runs into the unreachable default.
constexpr std::uint64_t kBlocksAnsweredAtOnce = 0x7FFFFFFFFFFFF75E;
constexpr char32_t kFirstLookedUp = 0xA0;
constexpr char32_t kLastLookedUp = 0xFEFF;
constexpr char32_t kBlockSize = 0x3FA;

char32_t block_of(char32_t c) { return (c - kFirstLookedUp) / kBlockSize; }

bool mishandled(char32_t c) {
  if (c <= kFirstLookedUp || c >= kLastLookedUp || c == U'\u3000') return false;
  const char32_t block = block_of(c);
  return ((kBlocksAnsweredAtOnce >> block) & 1) == 0 && block != 5 &&
         block != 7;
}

// The partners: two-byte code points from U+049A (block 1) and three-byte CJK
// ideographs, all answered "no" at once and all plain text to the reader.
struct PartnerRange {
  char32_t first;
  char32_t last;
};
constexpr PartnerRange kTwoBytePartners = {0x49A, 0x7FF};
constexpr PartnerRange kThreeBytePartners = {0x4E00, 0x9FFF};

// Calls `visit(code_point, offset, length)` for each character of two or three
// bytes in `text`; other bytes are passed over.
template <typename Visit>
void for_each_two_or_three_byte(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    const auto byte = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]));
    };
    if (length == 2) {
      visit(((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F), i, length);
    } else if (length == 3) {
      visit(
          ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F),
          i, length);
    }
    i += std::max<std::size_t>(1, length);
  }
}

}  // namespace

Result<CodePointSwap> CodePointSwap::for_text(std::string_view text) {
  std::set<char32_t> to_swap;  // ordered, so that a text always gets one swap
  std::unordered_set<char32_t> present;
  for_each_two_or_three_byte(
      text, [&](char32_t c, std::size_t /*offset*/, std::size_t /*length*/) {
        present.insert(c);
        if (mishandled(c)) to_swap.insert(c);
      });
  CodePointSwap swap;
  char32_t next_two_byte = kTwoBytePartners.first;
  char32_t next_three_byte = kThreeBytePartners.first;
  for (const char32_t c : to_swap) {
    const bool two_bytes = c < 0x800;
    char32_t& next = two_bytes ? next_two_byte : next_three_byte;
    const char32_t last =
        two_bytes ? kTwoBytePartners.last : kThreeBytePartners.last;
    while (next <= last && present.contains(next)) ++next;
    if (next > last) {
      return fail(Error::toml_error(TomlFailure{
          "the file holds more different characters from U+0080 to U+07FF "
          "than the reader can take",
          {},
          0,
          0}));
    }
    swap.partner_.emplace(c, next);
    swap.partner_.emplace(next, c);
    ++next;
  }
  return swap;
}

std::string CodePointSwap::apply(std::string_view text) const {
  if (partner_.empty()) return std::string(text);
  std::string swapped;
  swapped.reserve(text.size());
  std::size_t copied = 0;
  for_each_two_or_three_byte(
      text, [&](char32_t c, std::size_t offset, std::size_t length) {
        const auto partner = partner_.find(c);
        if (partner == partner_.end()) return;
        swapped.append(text.substr(copied, offset - copied));
        append_utf8(partner->second, swapped);
        copied = offset + length;
      });
  swapped.append(text.substr(copied));
  return swapped;
}

}  // namespace vandrel
