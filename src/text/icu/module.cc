// The ICU module's one exported function and the table that it returns. The
// rest of the module is hidden (the build gives it hidden visibility), so
// that loading it binds one symbol.
#include "text/icu/icu_module.h"
#include "text/icu/ucnv_decode.h"
#include "text/icu/uidna_uts46.h"

namespace {

constexpr vandrel::IcuModule kModule = {
    .version = vandrel::kIcuModuleVersion,
    .size = sizeof(vandrel::IcuModule),
    .open_converter = vandrel::icu::open_converter,
    .close_converter = vandrel::icu::close_converter,
    .decode = vandrel::icu::decode,
    .uts46_to_ascii = vandrel::icu::uts46_to_ascii,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vandrel::IcuModule*
vandrel_icu_module_v1() {
  return &kModule;
}
