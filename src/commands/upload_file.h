// The load command: a print file uploaded to the printer's USB storage under a
// new version-4 UUID name, optionally printed at once.
#ifndef VANDREL_COMMANDS_UPLOAD_FILE_H_
#define VANDREL_COMMANDS_UPLOAD_FILE_H_

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/line_output.h"
#include "commands/upload_progress.h"
#include "printer/prusa.h"
#include "terminal/status_line.h"

namespace vandrel {

// Given the file's bytes before they are sent, when they are in memory
// already (a file of up to kCopyFilesUpTo bytes, a pipe or a device), so
// that looking at them reads nothing again.
using UploadBytesSeen = std::function<void(std::string_view bytes)>;

// Opens the file, tells `seen` (when set) its bytes, uploads it under a
// new random name, writes the reply, asks for the print when
// `print_immediately` is set (as print_file does), and last writes "Loaded as
// UUID:" and the name, whatever the printer answered; shows the upload's
// progress on `status_line` when it is enabled, and leaves in `measured` how
// the upload went as far as it went. Returns a FileError (the file, the
// system's random source, or the file changing while it was sent) or an
// HttpError; what was written before it stays written.
Status upload_file(Prusa& prusa, const std::string& filepath,
                   bool print_immediately, LineOutput& out,
                   StatusLine& status_line, UploadMeasure& measured,
                   const UploadBytesSeen& seen = {});

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_UPLOAD_FILE_H_
