// Whole-file reads, with the operating system's error as a FileError.
#ifndef VANDREL_BASE_FILE_H_
#define VANDREL_BASE_FILE_H_

#include <cstddef>
#include <limits>
#include <string>

#include "base/error.h"
#include "base/growing_buffer.h"

namespace vandrel {

// The most that is read from a pipe or a device, which can give without end:
// whatever memory there is, an input beyond this is taken for a mistake.
inline constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;

// Returns every byte of the file at `path`. A missing or unreadable file, a
// directory or a read error is a FileError with the system's error; so is a
// file of more than `max_bytes` (EFBIG). A pipe or device that gives more
// than kMaxStreamBytes, and any input larger than the memory that the system
// can give without swapping, less what is kept for the rest of the run, is the
// FileError "out of memory: the input is too large for memory". Each is found
// without reading past its bound.
Result<std::string> read_file(
    const std::string& path,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Returns every byte from the open file `fd` on, with the FileErrors of
// read_file, `max_stream_bytes` standing for kMaxStreamBytes. The memory
// that can be had is asked for again as the buffer grows. Leaves `fd` open.
Result<GrowingBuffer> read_all(
    int fd, std::size_t max_bytes = std::numeric_limits<std::size_t>::max(),
    std::size_t max_stream_bytes = kMaxStreamBytes);

// Returns the FileFailure, and the FileError, for the errno value `os_error`.
FileFailure file_failure_from_errno(int os_error);
Error file_error_from_errno(int os_error);

}  // namespace vandrel

#endif  // VANDREL_BASE_FILE_H_
