// ICU's converters (ucnv), inside the ICU module: opened with ICU's "stop"
// callback, so that the caller's rule decides how each malformed sequence
// ends.
#ifndef VANDREL_TEXT_ICU_UCNV_DECODE_H_
#define VANDREL_TEXT_ICU_UCNV_DECODE_H_

#include <string>
#include <string_view>

#include "text/icu/icu_module.h"

namespace vandrel::icu {

// Returns ICU's converter for `name`, or null when ICU has none.
IcuConverterHandle* open_converter(const char* name) noexcept;

void close_converter(IcuConverterHandle* converter) noexcept;

// Returns `bytes` decoded to UTF-16, each malformed sequence handled as
// `rule` says. Starts from the converter's initial state.
std::u16string decode(IcuConverterHandle* converter, std::string_view bytes,
                      RecoveryRule rule);

}  // namespace vandrel::icu

#endif  // VANDREL_TEXT_ICU_UCNV_DECODE_H_
