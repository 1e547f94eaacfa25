// Whole-file reads, with the operating system's error as a FileError.
#ifndef VANDREL_BASE_FILE_H_
#define VANDREL_BASE_FILE_H_

#include <cstddef>
#include <limits>
#include <string>

#include "base/error.h"

namespace vandrel {

// Returns every byte of the file at `path`. A missing or unreadable file, a
// directory or a read error is a FileError with the system's error; so is a
// file of more than `max_bytes` (EFBIG), and one larger than the memory that
// the system can give without swapping, less 16 MiB kept for the rest of the
// run ("out of memory: the input is too large for memory"). Both are found
// without reading past the bound, so that a pipe or device that never ends
// is no exception.
Result<std::string> read_file(
    const std::string& path,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Returns every byte from the open file `fd` on, with the FileErrors of
// read_file. Leaves `fd` open.
Result<std::string> read_all(
    int fd, std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Returns the FileError for the errno value `os_error`.
Error file_error_from_errno(int os_error);

}  // namespace vandrel

#endif  // VANDREL_BASE_FILE_H_
