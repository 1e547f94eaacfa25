// The ICU module (libvandrel-icu.so) as the program reaches it: opened the
// first time a non-ASCII host or a legacy encoding needs ICU, so that a run
// whose host is ASCII and whose replies are UTF-8 never maps ICU at all.
#ifndef VANDREL_TEXT_ICU_LOADER_H_
#define VANDREL_TEXT_ICU_LOADER_H_

#include <string_view>
#include <tl/expected.hpp>

#include "text/icu/icu_module.h"

namespace vandrel {

// Returns the ICU module's table, loaded on the first call (once, safe from
// several threads; the module stays loaded until the program ends). On
// failure returns why it could not be loaded, e.g. "the ICU module could not
// be loaded: /usr/lib/.../libvandrel-icu.so: cannot open shared object file:
// No such file or directory"; the text lives as long as the program, and
// every later call returns the same.
tl::expected<const IcuModule*, std::string_view> icu_module();

}  // namespace vandrel

#endif  // VANDREL_TEXT_ICU_LOADER_H_
