// FileContent: pread of a large regular file into the caller's buffer,
// read_all for the rest.
#include "base/file_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file.h"

namespace vandrel {
namespace {

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The system's memory page, which is not 4096 bytes on every machine (16
// and 64 KiB on some ARM ones).
std::size_t page_size() {
  static const std::size_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

// How many bytes of the file from `offset` on to read into `to`. The system
// copies from its cache of the file, page by page, several times faster on
// some processors when the bytes land at the same place within a page of
// memory as they lie within a page of the file. When they do not, and `to`
// begins a buffer afresh, the piece stops short where the next one, read
// into the start of that buffer again, lands in step and stays so. A piece
// that goes on where the last one ended keeps the step that it had: only a
// fresh start of the buffer can change it.
std::size_t piece_length(std::span<char> to, std::uint64_t offset,
                         bool goes_on) {
  const std::size_t page = page_size();
  const auto address = reinterpret_cast<std::uintptr_t>(to.data());
  const auto lag =
      static_cast<std::size_t>((address % page + page - offset % page) % page);
  if (lag == 0 || goes_on) return to.size();
  return std::min(lag, to.size());
}

}  // namespace

FileContent::FileContent(FileContent&& other) noexcept
    : copy_(std::move(other.copy_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      modified_(other.modified_),
      given_up_to_(other.given_up_to_),
      refused_(other.refused_),
      read_error_(other.read_error_) {}

FileContent& FileContent::operator=(FileContent&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    copy_ = std::move(other.copy_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    modified_ = other.modified_;
    given_up_to_ = other.given_up_to_;
    refused_ = other.refused_;
    read_error_ = other.read_error_;
  }
  return *this;
}

FileContent::~FileContent() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t FileContent::size() const {
  return fd_ >= 0 ? size_ : copy_.bytes().size();
}

std::nullopt_t FileContent::refuse(int error) const {
  refused_ = true;
  read_error_ = error;
  return std::nullopt;
}

std::optional<std::size_t> FileContent::read(std::uint64_t offset,
                                             std::span<char> to) const {
  if (fd_ < 0) {
    std::memcpy(to.data(), copy_.bytes().data() + offset, to.size());
    return to.size();
  }
  if (refused_) return std::nullopt;
  if (to.empty()) return 0;
  const std::span<char> piece =
      to.first(piece_length(to, offset, to.data() == given_up_to_));
  ssize_t got = 0;
  do {
    got = ::pread(fd_, piece.data(), piece.size(), static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return refuse(errno);
  // Ended before its size: cut short.
  if (got == 0) return refuse(0);
  const auto given = static_cast<std::size_t>(got);
  // A file that grew, or was written over at the same size, reads to its
  // end like the file that was opened: only its size and time of last
  // write tell, and they must before the body is complete.
  if (offset + given == size_ && !as_opened()) return refuse(0);
  given_up_to_ = piece.data() + given;
  return given;
}

bool FileContent::as_opened() const {
  struct stat now = {};
  // The time of last change would also move when the file is only renamed
  // or its mode changed; its size and time of last write are what matter.
  return ::fstat(fd_, &now) == 0 &&
         static_cast<std::uint64_t>(now.st_size) == size_ &&
         same_time(now.st_mtim, modified_);
}

std::optional<std::string_view> FileContent::in_memory() const {
  if (fd_ >= 0) return std::nullopt;
  return copy_.bytes();
}

std::string FileContent::leading_bytes(std::size_t count) const {
  if (fd_ < 0) return std::string(copy_.bytes().substr(0, count));
  std::string bytes(
      static_cast<std::size_t>(std::min<std::uint64_t>(count, size_)), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::pread(fd_, bytes.data() + got, bytes.size() - got,
                                 static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

Status FileContent::unchanged(std::string_view stored_as) const {
  if (fd_ < 0) return {};
  const std::string uploaded_as =
      " was being uploaded as " + std::string(stored_as);
  FileFailure failure;
  if ((refused_ && read_error_ == 0) || !as_opened()) {
    failure =
        FileFailure{0, "other", "the file changed while it" + uploaded_as};
  } else if (refused_) {
    // Unchanged, and yet a piece could not be read.
    failure = file_failure_from_errno(read_error_);
    failure.message += " while the file" + uploaded_as;
  } else {
    return {};
  }
  failure.stored_as = stored_as;
  return fail(Error::file_error(std::move(failure)));
}

Result<FileContent> read_file_content(const std::string& path) {
  FileContent content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(file_error_from_errno(errno));
  struct stat info = {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(file_error_from_errno(error));
  }

  if (S_ISREG(info.st_mode) &&
      static_cast<std::uintmax_t>(info.st_size) > kCopyFilesUpTo) {
    content.fd_ = fd;
    content.size_ = static_cast<std::uint64_t>(info.st_size);
    content.modified_ = info.st_mtim;
    // The file is read once, from start to end: the kernel reads further
    // ahead for it.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return content;
  }

  Result<GrowingBuffer> copy = read_all(fd);
  ::close(fd);
  if (!copy) return fail(std::move(copy.error()));
  content.copy_ = std::move(*copy);
  return content;
}

}  // namespace vandrel
