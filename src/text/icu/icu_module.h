// What vandrel's ICU module (libvandrel-icu.so, the only code that calls ICU)
// offers the program: one table of functions, returned by the module's one
// exported function. The module and the program are built together from one
// tree and installed by one package, so the table passes C++ types; its
// version and size catch a module left over from another build.
#ifndef VANDREL_TEXT_ICU_ICU_MODULE_H_
#define VANDREL_TEXT_ICU_ICU_MODULE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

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

// An ICU converter (UConverter), as the program holds it: opaque.
struct IcuConverterHandle;

struct IcuModule {
  // kIcuModuleVersion and sizeof(IcuModule) of the build of the module.
  int version;
  std::size_t size;

  // Returns ICU's converter for `name` (an ICU converter name or alias), or
  // null when ICU has none.
  IcuConverterHandle* (*open_converter)(const char* name) noexcept;
  void (*close_converter)(IcuConverterHandle* converter) noexcept;
  // Returns `bytes` decoded to UTF-16 from the converter's initial state,
  // each malformed sequence handled as `rule` says.
  std::u16string (*decode)(IcuConverterHandle* converter,
                           std::string_view bytes, RecoveryRule rule);

  // UTS #46 ToASCII with the URL Standard's options (see text/uts46.h).
  // Returns the ASCII domain, or nullopt when ToASCII records an error that
  // these options count or ICU itself fails.
  std::optional<std::string> (*uts46_to_ascii)(std::string_view domain);
};

// Raised whenever IcuModule changes.
inline constexpr int kIcuModuleVersion = 1;

// The name of the module's one exported function, of type IcuModuleEntry.
inline constexpr const char* kIcuModuleEntry = "vandrel_icu_module_v1";
using IcuModuleEntry = const IcuModule* (*)();

}  // namespace vandrel

extern "C" const vandrel::IcuModule* vandrel_icu_module_v1();

#endif  // VANDREL_TEXT_ICU_ICU_MODULE_H_
