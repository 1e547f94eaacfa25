// The converters through the ICU module's table.
#include "text/icu_converter.h"

#include "text/icu_loader.h"

namespace vandrel {

Recovery recover_as_icu_found(const MalformedInput& malformed) {
  return {malformed.length};
}

// unique_ptr calls this only for a non-null handle, so a moved-from IcuConverter closes nothing.
void IcuConverter::Closer::operator()(
    IcuConverterHandle* converter) const noexcept {
  module->close_converter(converter);
}

std::optional<IcuConverter> IcuConverter::open(const char* name) {
  const auto module = icu_module();
  if (!module) return std::nullopt;
  IcuConverterHandle* converter = (*module)->open_converter(name);
  if (converter == nullptr) return std::nullopt;
  return IcuConverter(*module, converter);
}

std::u16string IcuConverter::decode(std::string_view bytes, RecoveryRule rule) {
  // The deleter already carries the module's table, so no second lookup is needed. Decoding resets
  // and advances the converter's own state, so two threads must not share one object.
  return converter_.get_deleter().module->decode(converter_.get(), bytes, rule);
}

}  // namespace vandrel
