// The hints about the configuration file: a key that no header carries,
// the example's placeholder, the print file given in its place, where a
// TOML failure is and what its line needs, another model.
#ifndef VANDREL_HINTS_CONFIG_HINTS_H_
#define VANDREL_HINTS_CONFIG_HINTS_H_

#include "hints/evidence.h"

namespace vandrel {

// The key holds a byte that no request header carries: named, never shown.
Hint unsendable_key(const Evidence& evidence);

Hint key_is_placeholder(const Evidence& evidence);

// A configuration that is no TOML, because it is the print file: given in
// the place of the configuration, or named as one.
Hint files_swapped(const Evidence& evidence);

// Where a TOML failure is, and what the line that it is on needs.
Hint toml_failure(const Evidence& evidence);

// The configuration names another model, which vandrel refuses.
Hint model_refused(const Evidence& evidence);

}  // namespace vandrel

#endif  // VANDREL_HINTS_CONFIG_HINTS_H_
