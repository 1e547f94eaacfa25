// read_file: open, fstat for the size, read to the end.
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vandrel {
namespace {

const char* errno_kind(int os_error) {
  switch (os_error) {
    case ENOENT:
      return "not found";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "is a directory";
    case ENOMEM:
      return "out of memory";
    case ENOTDIR:
      return "not a directory";
    case ELOOP:
      return "too many links";
    case ENAMETOOLONG:
      return "invalid filename";
    case EIO:
      return "input/output error";
    case EFBIG:
      return "file too large";
    default:
      return "other";
  }
}

// Closes the descriptor on every path out of read_file.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // Don't retry close on EINTR: the descriptor is gone either way on Linux.
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Error file_error_from_errno(int os_error) {
  return Error::file_error(
      FileFailure{os_error, errno_kind(os_error), std::strerror(os_error)});
}

Result<std::string> read_file(const std::string& path, std::size_t max_bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(file_error_from_errno(errno));
  return read_all(fd.get(), max_bytes);
}

Result<std::string> read_all(int fd, std::size_t max_bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(file_error_from_errno(errno));
  if (S_ISDIR(info.st_mode)) return fail(file_error_from_errno(EISDIR));
  if (S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    return fail(file_error_from_errno(EFBIG));
  }

  std::string bytes;
  try {
    // Regular files are read in one go into a buffer of their size; pipes and
    // other special files (st_size 0) grow the buffer as they go. Reading
    // stops one byte past `max_bytes`, which tells a file of that size from a
    // longer one.
    const std::size_t limit =
        max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes
                                                             : max_bytes + 1;
    std::size_t capacity = S_ISREG(info.st_mode)
                               ? static_cast<std::size_t>(info.st_size) + 1
                               : 65536;
    bytes.resize(std::min(capacity, limit));
    std::size_t used = 0;
    for (;;) {
      if (used == limit) return fail(file_error_from_errno(EFBIG));
      if (used == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit));
      const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        return fail(file_error_from_errno(errno));
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    return fail(file_error_from_errno(ENOMEM));
  } catch (const std::length_error&) {
    return fail(file_error_from_errno(ENOMEM));
  }
  return bytes;
}

}  // namespace vandrel
