// The hints about the files of a run: which one failed, what load sent, the
// name of a stored file, a configuration that others can read.
#ifndef VANDREL_HINTS_FILE_HINTS_H_
#define VANDREL_HINTS_FILE_HINTS_H_

#include "hints/evidence.h"

namespace vandrel {

// Which file a FileError is about, by its path as given.
Hint file_failed(const Evidence& evidence);

// load of a configuration: its key went to the printer in the file's bytes,
// and is kept there when the printer stored the file.
Hint config_uploaded(const Evidence& evidence);

// A stored upload that is not binary G-code: the printer keeps it under the
// ".bgcode" name that every upload gets, and may not print it.
Hint not_binary_gcode(const Evidence& evidence);

// Standard output could not take the name of a stored upload: it is told
// here, where a person still sees it.
Hint name_not_written(const Evidence& evidence);

// vandrel's ICU module, which a host or a reply needed, is missing or
// broken: where it was looked for.
Hint icu_module_missing(const Evidence& evidence);

// The configuration holds a key and others can read it: chmod 600.
Hint key_readable_by_others(const Evidence& evidence);

}  // namespace vandrel

#endif  // VANDREL_HINTS_FILE_HINTS_H_
