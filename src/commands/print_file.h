// The print command: the printer asked to print a stored file, and its reply
// shown.
#ifndef VANDREL_COMMANDS_PRINT_FILE_H_
#define VANDREL_COMMANDS_PRINT_FILE_H_

#include "base/error.h"
#include "base/line_output.h"
#include "base/uuid.h"
#include "printer/prusa.h"

namespace vandrel {

// Asks the printer to print the stored file named `file_id` and writes its
// reply text and a line feed, whatever the reply's status. Returns the
// HttpError of the request, with nothing written.
Status print_file(Prusa& prusa, const Uuid& file_id, LineOutput& out);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_PRINT_FILE_H_
