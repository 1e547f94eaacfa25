// The load command: a print file uploaded to the printer's USB storage under a
// new version-4 UUID name, optionally printed at once.
#ifndef VANDREL_COMMANDS_UPLOAD_FILE_H_
#define VANDREL_COMMANDS_UPLOAD_FILE_H_

#include <optional>
#include <string>

#include "base/error.h"
#include "base/file_content.h"
#include "base/line_output.h"
#include "base/uuid.h"
#include "commands/upload_progress.h"
#include "printer/prusa.h"
#include "terminal/status_line.h"

namespace vandrel {

// What load did, as far as it went, for what a person is told afterwards.
struct UploadReport {
  // The file as opened, kept for a look at what was sent (its bytes, when
  // they are in memory); none when it could not be opened.
  std::optional<FileContent> file;
  std::optional<Uuid> name;  // the name it was sent under, once made
  UploadMeasure measured;    // how the upload went, as measured while it ran
};

struct UploadOutcome {
  // Success, or a FileError (the file, the system's random source, or the
  // file failing to read or changing while it was sent, which cuts the
  // upload short and names the stored file) or an HttpError.
  Status status;
  UploadReport report;
};

// Opens the file, uploads it under a new random name, writes the reply, asks
// for the print when `print_immediately` is set (as print_file does), and
// last writes "Loaded as UUID:" and the name, whatever the printer answered;
// shows the upload's progress on `status_line` when it is enabled. What was
// written before a failure stays written.
UploadOutcome upload_file(Prusa& prusa, const std::string& filepath,
                          bool print_immediately, LineOutput& out,
                          StatusLine& status_line);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_UPLOAD_FILE_H_
