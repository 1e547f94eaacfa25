// ICU's converters (ucnv) as a decoder from bytes to UTF-16 whose error
// handling the caller decides: at each malformed sequence a rule says how many
// bytes the error spans and what stands for them. The converters live in the
// ICU module (text/icu_loader.h), which the first open loads.
#ifndef VANDREL_TEXT_ICU_CONVERTER_H_
#define VANDREL_TEXT_ICU_CONVERTER_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/icu/icu_module.h"

namespace vandrel {

// Returns one U+FFFD for the sequence as ICU delimited it.
Recovery recover_as_icu_found(const MalformedInput& malformed);

class IcuConverter {
 public:
  // Returns ICU's converter for `name` (an ICU converter name or alias), or
  // std::nullopt when ICU has none or the ICU module cannot be loaded.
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
    const IcuModule* module;
    void operator()(IcuConverterHandle* converter) const noexcept;
  };

  IcuConverter(const IcuModule* module, IcuConverterHandle* converter)
      : converter_(converter, Closer{module}) {}

  std::unique_ptr<IcuConverterHandle, Closer> converter_;
};

}  // namespace vandrel

#endif  // VANDREL_TEXT_ICU_CONVERTER_H_
