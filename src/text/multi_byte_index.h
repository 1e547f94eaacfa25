// The Encoding Standard's indexes of Big5, EUC-KR and JIS X 0208 as their
// decoders look them up: the code point of each pointer that a lead and a
// trail byte give. Each comes from ICU's converter for the encoding and is
// corrected where ICU's table differs from the Standard's.
#ifndef VANDREL_TEXT_MULTI_BYTE_INDEX_H_
#define VANDREL_TEXT_MULTI_BYTE_INDEX_H_

#include <vector>

namespace vandrel {

enum class MultiByteIndexName {
  kBig5,     // 126 lead bytes × 157 trail bytes
  kEucKr,    // 126 lead bytes × 190 trail bytes
  kJis0208,  // 94 × 94, the pointers that ISO-2022-JP reaches
};

// No index maps a pointer to U+0000, so it stands for "no code point".
inline constexpr char32_t kNoCodePoint = 0;

// Entry p is the code point of pointer p, or kNoCodePoint where the index has
// none. It holds every pointer that the encoding's decoder can compute.
using MultiByteIndex = std::vector<char32_t>;

// Returns the index, built on first use (at most once per index, safe from
// several threads). If ICU cannot open the converter, no pointer has a code
// point.
const MultiByteIndex& multi_byte_index(MultiByteIndexName name);

}  // namespace vandrel

#endif  // VANDREL_TEXT_MULTI_BYTE_INDEX_H_
