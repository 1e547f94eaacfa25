// ICU's converters (ucnv) as a decoder from bytes to UTF-16 whose error
// handling the caller decides: at each malformed sequence a rule says how many
// bytes the error spans and what stands for them. The only file that calls
// ICU's converters is icu_converter.cc.
#ifndef VANDREL_TEXT_ICU_CONVERTER_H_
#define VANDREL_TEXT_ICU_CONVERTER_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

struct UConverter;

namespace vandrel {

// One place where ICU found the input malformed.
struct MalformedInput {
  enum class Kind {
    kIllegal,            // a byte sequence that the encoding does not allow
    kUnassigned,         // a well-formed sequence without a mapping
    kTruncated,          // a sequence cut off by the end of the input
    kBadEscape,          // an escape sequence that is not allowed here
    kUnsupportedEscape,  // an escape sequence of a character set ICU lacks
  };
  Kind kind;
  std::string_view rest;  // the input from the sequence's first byte on
  std::size_t length;     // the bytes that ICU took as the sequence (>= 1)
};

// How one error ends: the bytes it spans and the code point written for them.
struct Recovery {
  std::size_t length;  // at least 1; decoding goes on after these bytes
  char32_t replacement = kReplacementCharacter;
};

using RecoveryRule = Recovery (*)(const MalformedInput& malformed);

// Returns one U+FFFD for the sequence as ICU delimited it.
Recovery recover_as_icu_found(const MalformedInput& malformed);

class IcuConverter {
 public:
  // Returns ICU's converter for `name` (an ICU converter name or alias), or
  // std::nullopt when ICU has none.
  static std::optional<IcuConverter> open(const char* name);

  IcuConverter(IcuConverter&&) noexcept = default;
  IcuConverter& operator=(IcuConverter&&) noexcept = default;
  IcuConverter(const IcuConverter&) = delete;
  IcuConverter& operator=(const IcuConverter&) = delete;

  // Returns `bytes` decoded to UTF-16, each malformed sequence handled as
  // `rule` says. Starts from the converter's initial state.
  std::u16string decode(std::string_view bytes, RecoveryRule rule);

 private:
  struct Closer {
    void operator()(UConverter* converter) const noexcept;
  };

  explicit IcuConverter(UConverter* converter) : converter_(converter) {}

  std::unique_ptr<UConverter, Closer> converter_;
};

}  // namespace vandrel

#endif  // VANDREL_TEXT_ICU_CONVERTER_H_
