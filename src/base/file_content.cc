// FileContent: a ReadAhead of a large regular file, read_all for the rest.
#include "base/file_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/file.h"

namespace vandrel {
namespace {

// The pieces read ahead: as large as the largest that curl asks for, so that
// one is read while the one before is sent.
constexpr std::size_t kPiece = std::size_t{2} << 20;

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileContent::FileContent(FileContent&& other) noexcept
    : copy_(std::move(other.copy_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      modified_(other.modified_),
      ahead_(std::move(other.ahead_)) {}

FileContent& FileContent::operator=(FileContent&& other) noexcept {
  if (this != &other) {
    ahead_.reset();
    if (fd_ >= 0) ::close(fd_);
    copy_ = std::move(other.copy_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    modified_ = other.modified_;
    ahead_ = std::move(other.ahead_);
  }
  return *this;
}

FileContent::~FileContent() {
  ahead_.reset();  // its thread reads fd_
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t FileContent::size() const {
  return fd_ >= 0 ? size_ : copy_.bytes().size();
}

void FileContent::copy(std::uint64_t offset, std::span<char> to) const {
  if (ahead_) {
    ahead_->copy(offset, to);
  } else {
    std::memcpy(to.data(), copy_.bytes().data() + offset, to.size());
  }
}

std::optional<std::string_view> FileContent::in_memory() const {
  if (fd_ >= 0) return std::nullopt;
  return copy_.bytes();
}

Status FileContent::unchanged(std::string_view stored_as) const {
  if (fd_ < 0) return {};
  struct stat now = {};
  if (::fstat(fd_, &now) != 0) return fail(file_error_from_errno(errno));
  // The time of last change would also move when the file is only renamed
  // or its mode changed; its size and time of last write are what matter.
  if (ahead_->cut() || static_cast<std::uint64_t>(now.st_size) != size_ ||
      !same_time(now.st_mtim, modified_)) {
    return fail(Error::file_error(
        FileFailure{0, "other",
                    "the file changed while it was being uploaded as " +
                        std::string(stored_as)}));
  }
  // Unchanged, and yet a piece could not be read.
  if (const int error = ahead_->read_error(); error != 0)
    return fail(file_error_from_errno(error));
  return {};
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
    content.ahead_ = std::make_unique<ReadAhead>(fd, content.size_, kPiece);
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
