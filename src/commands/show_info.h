// The info command: the printer's state and temperatures, then one block per
// storage.
#ifndef VANDREL_COMMANDS_SHOW_INFO_H_
#define VANDREL_COMMANDS_SHOW_INFO_H_

#include "base/error.h"
#include "base/line_output.h"
#include "printer/prusa.h"

namespace vandrel {

// Writes the status block of Prusa::get_info, then asks for the storages and
// writes one block per storage. Returns the first HttpError or JsonError;
// what was written before it stays written. When `out` fails to write the
// status block (out.ok() is false), returns success without asking for the
// storages.
Status show_info(Prusa& prusa, LineOutput& out);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_SHOW_INFO_H_
