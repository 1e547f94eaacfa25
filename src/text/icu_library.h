// ICU's common library, libicuuc, loaded when it is first needed rather than
// when the program starts: only a host name that is not ASCII and a reply in
// an encoding other than UTF-8 call it, and every other run is spared loading
// and relocating it. The ICU headers come in here for their types and
// constants; the functions are called through IcuApi.
#ifndef VANDREL_TEXT_ICU_LIBRARY_H_
#define VANDREL_TEXT_ICU_LIBRARY_H_

#include <unicode/ucnv.h>
#include <unicode/uidna.h>

// The text of a name after macro expansion: ucnv_open becomes "ucnv_open_72"
// where the ICU headers rename their functions.
#define VANDREL_EXPANDED_TEXT(name) VANDREL_TEXT(name)
#define VANDREL_TEXT(name) #name

namespace vandrel {

// The library that the ICU headers at hand belong to.
inline constexpr const char* kIcuLibrary =
    "libicuuc.so." VANDREL_EXPANDED_TEXT(U_ICU_VERSION_MAJOR_NUM);

// The ICU functions that the tool calls.
struct IcuApi {
  decltype(&ucnv_open) open_converter;
  decltype(&ucnv_close) close_converter;
  decltype(&ucnv_setToUCallBack) set_to_unicode_callback;
  decltype(&ucnv_resetToUnicode) reset_to_unicode;
  decltype(&ucnv_toUnicode) to_unicode;
  decltype(&ucnv_getInvalidChars) get_invalid_chars;
  UConverterToUCallback stop_to_unicode;  // UCNV_TO_U_CALLBACK_STOP
  decltype(&uidna_openUTS46) open_uts46;
  decltype(&uidna_close) close_uts46;
  decltype(&uidna_nameToASCII_UTF8) name_to_ascii;
  decltype(&uidna_nameToUnicodeUTF8) name_to_unicode;
};

// Returns ICU's functions, loading the library on the first call; null when
// the library cannot be loaded or lacks one of them. It stays loaded until the
// process ends.
const IcuApi* icu();

}  // namespace vandrel

#endif  // VANDREL_TEXT_ICU_LIBRARY_H_
