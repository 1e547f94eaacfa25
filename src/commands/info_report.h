// The text of the info command's report: a framed block of the printer's
// state and temperatures, and one framed block per storage. Labels and values
// are separated by tabs; the printer's texts are written as they are.
#ifndef VANDREL_COMMANDS_INFO_REPORT_H_
#define VANDREL_COMMANDS_INFO_REPORT_H_

#include <string>

#include "printer/records.h"

namespace vandrel {

// Returns the status block: a blank line, 20 hyphens, "STATE:", "NOZZLE:" and
// "BED:" lines, 20 hyphens and a blank line.
std::string status_block(const Info& info);

// Returns one block per storage, numbered from 0: a blank line, 18 hyphens,
// "STORAGE: N", "  PATH:" and "  NAME:" lines, 20 hyphens and a blank line.
// An empty list gives the empty text.
std::string storage_blocks(const StorageInfo& storage_info);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_INFO_REPORT_H_
