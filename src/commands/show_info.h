// The info command: the printer's state and temperatures, then one block per
// storage.
#ifndef VANDREL_COMMANDS_SHOW_INFO_H_
#define VANDREL_COMMANDS_SHOW_INFO_H_

#include <vector>

#include "base/error.h"
#include "base/line_output.h"
#include "printer/prusa.h"
#include "printer/records.h"

namespace vandrel {

struct InfoOutcome {
  // Success, or the first HttpError or JsonError.
  Status status;
  // The storages as the printer listed them, once their reply was decoded,
  // for what a person is told afterwards.
  std::vector<Storage> storages;
};

// Writes the status block of Prusa::get_info, then asks for the storages and
// writes one block per storage. What was written before a failure stays
// written. When `out` fails to write the status block (out.ok() is false),
// succeeds without asking for the storages.
InfoOutcome show_info(Prusa& prusa, LineOutput& out);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_SHOW_INFO_H_
