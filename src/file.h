// Whole-file reads, with the operating system's error as a FileError.
#ifndef VANDREL_FILE_H_
#define VANDREL_FILE_H_

#include <string>

#include "error.h"

namespace vandrel {

// Returns every byte of the file at `path`. A missing or unreadable file, a
// directory, a read error or a file too large for memory is a FileError with
// the system's error.
Result<std::string> read_file(const std::string& path);

// Returns every byte from the open file `fd` on, with the FileErrors of
// read_file. Leaves `fd` open.
Result<std::string> read_all(int fd);

// Returns the FileError for the errno value `os_error`.
Error file_error_from_errno(int os_error);

}  // namespace vandrel

#endif  // VANDREL_FILE_H_
