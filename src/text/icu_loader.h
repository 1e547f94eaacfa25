// The ICU module (libvandrel-icu.so) as the program reaches it: opened the
// first time a non-ASCII host or a legacy encoding needs ICU, so that a run
// whose host is ASCII and whose replies are UTF-8 never maps ICU at all.
#ifndef VANDREL_TEXT_ICU_LOADER_H_
#define VANDREL_TEXT_ICU_LOADER_H_

#include <tl/expected.hpp>

#include "base/error.h"
#include "text/icu/icu_module.h"

namespace vandrel {

// Returns the ICU module's table, loaded on the first call (once, safe from
// several threads; the module stays loaded until the program ends) from the
// file that VANDREL_ICU_MODULE names, else from the installed path, else,
// where that holds no file, from beside the executable (a build tree's
// layout). A set-user-ID or set-group-ID run takes neither the variable nor
// the executable's folder. On failure returns why; the failure lives as long
// as the program, and every later call returns the same.
tl::expected<const IcuModule*, const IcuModuleFailure*> icu_module();

}  // namespace vandrel

#endif  // VANDREL_TEXT_ICU_LOADER_H_
