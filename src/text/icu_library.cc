// icu(): libicuuc by its versioned file name, and its functions by the names
// that the ICU headers give them. Unless ICU is built without renaming, those
// carry the version as a suffix (ucnv_open_72); the headers' own renaming
// macros make the names here, so that they always match the headers at hand.
#include "text/icu_library.h"

#include <optional>
#include <type_traits>

#include "base/shared_library.h"

namespace vandrel {
namespace {

struct LoadedIcu {
  std::optional<SharedLibrary> library;
  IcuApi api{};
};

LoadedIcu load_icu() {
  LoadedIcu loaded;
  auto library = SharedLibrary::open(kIcuLibrary);
  if (!library) return loaded;
  IcuApi& api = loaded.api;
  const auto resolve = [&](const char* name, auto& function) {
    function =
        library->function<std::remove_reference_t<decltype(function)>>(name);
    return function != nullptr;
  };
  if (resolve(VANDREL_EXPANDED_TEXT(ucnv_open), api.open_converter) &&
      resolve(VANDREL_EXPANDED_TEXT(ucnv_close), api.close_converter) &&
      resolve(VANDREL_EXPANDED_TEXT(ucnv_setToUCallBack),
              api.set_to_unicode_callback) &&
      resolve(VANDREL_EXPANDED_TEXT(ucnv_resetToUnicode),
              api.reset_to_unicode) &&
      resolve(VANDREL_EXPANDED_TEXT(ucnv_toUnicode), api.to_unicode) &&
      resolve(VANDREL_EXPANDED_TEXT(ucnv_getInvalidChars),
              api.get_invalid_chars) &&
      resolve(VANDREL_EXPANDED_TEXT(UCNV_TO_U_CALLBACK_STOP),
              api.stop_to_unicode) &&
      resolve(VANDREL_EXPANDED_TEXT(uidna_openUTS46), api.open_uts46) &&
      resolve(VANDREL_EXPANDED_TEXT(uidna_close), api.close_uts46) &&
      resolve(VANDREL_EXPANDED_TEXT(uidna_nameToASCII_UTF8),
              api.name_to_ascii) &&
      resolve(VANDREL_EXPANDED_TEXT(uidna_nameToUnicodeUTF8),
              api.name_to_unicode)) {
    loaded.library = std::move(*library);
  }
  return loaded;
}

}  // namespace

const IcuApi* icu() {
  // Never destroyed, so never unloaded: the converters and the UTS #46 object
  // that the tool keeps in statics are closed through it at exit.
  static const LoadedIcu* const loaded = new LoadedIcu(load_icu());
  return loaded->library ? &loaded->api : nullptr;
}

}  // namespace vandrel
