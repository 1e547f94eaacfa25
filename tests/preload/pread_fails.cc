// Preloaded into vandrel by the tests to stand for a disk that cannot read
// any file past its first 8 MiB: pread gives the bytes before that point and
// fails with EIO at it, as at a bad sector.

// The package build's hardening flags make the C library's headers define
// pread as an inline wrapper, which would clash with the definition here.
#undef _FORTIFY_SOURCE

#include <errno.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr off_t kReadable = off_t{8} << 20;

ssize_t pread_up_to_the_bad_sector(int fd, void* buffer, size_t count,
                                   off_t offset) {
  if (offset >= kReadable) {
    errno = EIO;
    return -1;
  }
  if (static_cast<off_t>(count) > kReadable - offset)
    count = static_cast<size_t>(kReadable - offset);
  return syscall(SYS_pread64, fd, buffer, count, offset);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  return pread_up_to_the_bad_sector(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  return pread_up_to_the_bad_sector(fd, buffer, count, offset);
}
