// read_file: open, fstat for the size, read to the end, within the memory
// that can be had.
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/available_memory.h"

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

// Inputs up to this size are read without asking how much memory is left,
// a configuration (at most 1 MiB) among them.
constexpr std::size_t kReadWithoutAsking = std::size_t{4} << 20;

// What an input may not take of the memory available: the rest of the run
// needs it (the HTTP client, its threads and buffers, the reply).
constexpr std::uint64_t kKeptForTheRun = std::uint64_t{16} << 20;

Error too_large_for_memory() {
  return Error::file_error(FileFailure{ENOMEM, "out of memory",
                                       "the input is too large for memory"});
}

// read(2), again after a signal.
ssize_t read_retrying(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Moves the first `used` bytes of `bytes` into a buffer of exactly `size`
// bytes; growing the string in place would round its capacity up to twice
// the old one.
void move_to_buffer(std::string& bytes, std::size_t used, std::size_t size) {
  std::string larger(size, '\0');
  std::memcpy(larger.data(), bytes.data(), used);
  bytes.swap(larger);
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
  const bool regular = S_ISREG(info.st_mode);
  if (regular && static_cast<std::uintmax_t>(info.st_size) > max_bytes)
    return fail(file_error_from_errno(EFBIG));

  // Reading stops one byte past `max_bytes`, which tells a file of that size
  // from a longer one.
  const std::size_t limit = max_bytes == std::numeric_limits<std::size_t>::max()
                                ? max_bytes
                                : max_bytes + 1;
  std::optional<std::uint64_t> room;  // asked for once, when first needed
  // How many bytes a buffer of `size` may have beside the `held` ones.
  const auto bytes_that_fit = [&](std::size_t held, std::size_t size) {
    if (size <= kReadWithoutAsking) return size;
    if (!room) {
      const std::uint64_t available = available_memory();
      room = available > kKeptForTheRun ? available - kKeptForTheRun : 0;
    }
    const std::uint64_t fits = *room > held ? *room - held : 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, fits));
  };

  std::string bytes;
  try {
    // Regular files are read in one go into a buffer of their size; pipes and
    // other special files (st_size 0) grow the buffer as they go.
    const std::size_t capacity = std::min(
        regular ? static_cast<std::size_t>(info.st_size) + 1 : 65536, limit);
    if (bytes_that_fit(0, capacity) < capacity)
      return fail(too_large_for_memory());
    bytes.resize(capacity);
    std::size_t used = 0;
    for (;;) {
      if (used == limit) return fail(file_error_from_errno(EFBIG));
      if (used == bytes.size()) {
        // While the bytes move to the larger buffer both are held: past what
        // fits, the buffer grows by what still does, and once nothing does,
        // only the end of the input is acceptable.
        const std::size_t grown =
            bytes_that_fit(bytes.size(), std::min(bytes.size() * 2, limit));
        if (grown > bytes.size()) {
          move_to_buffer(bytes, used, grown);
        } else {
          char probe = 0;
          const ssize_t got = read_retrying(fd, &probe, 1);
          if (got < 0) return fail(file_error_from_errno(errno));
          if (got == 0) break;
          return fail(too_large_for_memory());
        }
      }
      const ssize_t got =
          read_retrying(fd, bytes.data() + used, bytes.size() - used);
      if (got < 0) return fail(file_error_from_errno(errno));
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    return fail(too_large_for_memory());
  } catch (const std::length_error&) {
    return fail(too_large_for_memory());
  }
  return bytes;
}

}  // namespace vandrel
