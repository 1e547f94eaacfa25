// read_file: open, fstat for the size, read to the end into a GrowingBuffer,
// within the memory that can be had.
#include "base/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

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
// a configuration (at most kMaxConfigBytes) among them.
constexpr std::size_t kReadWithoutAsking = std::size_t{4} << 20;

// What an input may not take of the memory available: the rest of the run
// needs it (the HTTP client, its threads and buffers, the reply).
constexpr std::uint64_t kKeptForTheRun = std::uint64_t{16} << 20;

// A pipe's buffer doubles up to this step and then grows by it, so that the
// memory available is looked at again at least this often.
constexpr std::size_t kLargestGrowth = std::size_t{64} << 20;

// The first buffer of a pipe or device.
constexpr std::size_t kFirstStreamBuffer = 65536;

// The failure of an input that goes past `bound`, which lets through
// `bound_bytes` of it. The text is the same for either bound.
Error too_large_for_memory(FileFailure::Bound bound,
                           std::uint64_t bound_bytes) {
  FileFailure failure{ENOMEM, "out of memory",
                      "the input is too large for memory"};
  failure.bound = bound;
  failure.bound_bytes = bound_bytes;
  return Error::file_error(std::move(failure));
}

// read(2), again after a signal.
ssize_t read_retrying(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// How many more bytes the memory available has room for now, when `held`
// are held and `wanted` more are asked for; at least `wanted` for what is
// read without asking. The bytes already held are part of what the system
// counts as used.
std::uint64_t room_for(std::size_t held, std::size_t wanted) {
  if (held + wanted <= kReadWithoutAsking) return wanted;
  const std::uint64_t available = available_memory();
  return available > kKeptForTheRun ? available - kKeptForTheRun : 0;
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

FileFailure file_failure_from_errno(int os_error) {
  return FileFailure{os_error, errno_kind(os_error), std::strerror(os_error)};
}

Error file_error_from_errno(int os_error) {
  return Error::file_error(file_failure_from_errno(os_error));
}

Result<std::string> read_file(const std::string& path, std::size_t max_bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(file_error_from_errno(errno));
  Result<GrowingBuffer> buffer = read_all(fd.get(), max_bytes);
  if (!buffer) return fail(std::move(buffer.error()));
  try {
    return std::string(buffer->bytes());
  } catch (const std::bad_alloc&) {
    return fail(too_large_for_memory(FileFailure::Bound::kMemory, 0));
  }
}

Result<GrowingBuffer> read_all(int fd, std::size_t max_bytes,
                               std::size_t max_stream_bytes) {
  struct stat info = {};
  if (::fstat(fd, &info) != 0) return fail(file_error_from_errno(errno));
  if (S_ISDIR(info.st_mode)) return fail(file_error_from_errno(EISDIR));
  const bool regular = S_ISREG(info.st_mode);
  if (regular && static_cast<std::uintmax_t>(info.st_size) > max_bytes)
    return fail(file_error_from_errno(EFBIG));

  // The bound that the input may reach, and the failure one byte past it,
  // where reading stops.
  std::size_t bound = max_bytes;
  Error past_bound = file_error_from_errno(EFBIG);
  if (!regular && max_stream_bytes < bound) {
    bound = max_stream_bytes;
    past_bound =
        too_large_for_memory(FileFailure::Bound::kStream, max_stream_bytes);
  }
  const std::size_t limit =
      bound == std::numeric_limits<std::size_t>::max() ? bound : bound + 1;

  // A regular file is read in one go into a buffer of its size (and a byte,
  // which tells that it has grown); a pipe or device (st_size 0) grows the
  // buffer as it goes.
  GrowingBuffer buffer;
  const std::size_t first = std::min(
      regular ? static_cast<std::size_t>(info.st_size) + 1 : kFirstStreamBuffer,
      limit);
  if (const std::uint64_t room = room_for(0, first);
      room < first || !buffer.grow(first)) {
    return fail(too_large_for_memory(FileFailure::Bound::kMemory,
                                     room < first ? room : 0));
  }
  for (;;) {
    if (buffer.size() == limit) return fail(std::move(past_bound));
    if (buffer.free_size() == 0) {
      // Past what fits, the buffer grows by what still does; once nothing
      // does, only the end of the input is acceptable.
      const std::size_t held = buffer.size();
      const std::size_t wanted = std::min(
          {std::max(held, kFirstStreamBuffer), kLargestGrowth, limit - held});
      const std::uint64_t room = room_for(held, wanted);
      const auto grown =
          static_cast<std::size_t>(std::min<std::uint64_t>(wanted, room));
      if (grown == 0 || !buffer.grow(held + grown)) {
        char probe = 0;
        const ssize_t got = read_retrying(fd, &probe, 1);
        if (got < 0) return fail(file_error_from_errno(errno));
        if (got == 0) break;
        return fail(too_large_for_memory(FileFailure::Bound::kMemory, held));
      }
    }
    const ssize_t got =
        read_retrying(fd, buffer.free_space(), buffer.free_size());
    if (got < 0) return fail(file_error_from_errno(errno));
    if (got == 0) break;
    buffer.commit(static_cast<std::size_t>(got));
  }
  buffer.shrink_to_fit();
  return buffer;
}

}  // namespace vandrel
