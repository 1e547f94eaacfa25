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
      ahead_(std::move(other.ahead_)),
      refused_(other.refused_),
      changed_(other.changed_) {}

FileContent& FileContent::operator=(FileContent&& other) noexcept {
  if (this != &other) {
    ahead_.reset();
    if (fd_ >= 0) ::close(fd_);
    copy_ = std::move(other.copy_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    modified_ = other.modified_;
    ahead_ = std::move(other.ahead_);
    refused_ = other.refused_;
    changed_ = other.changed_;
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

std::optional<std::size_t> FileContent::read(std::uint64_t offset,
                                             std::span<char> to) const {
  if (!ahead_) {
    std::memcpy(to.data(), copy_.bytes().data() + offset, to.size());
    return to.size();
  }
  if (refused_ || !ahead_->copy(offset, to)) {
    refused_ = true;
    return std::nullopt;
  }
  // A file that grew, or was written over at the same size, reads to its
  // end like the file that was opened: only its size and time of last
  // write tell, and they must before the body is complete.
  if (offset + to.size() == size_ && !as_opened()) {
    refused_ = changed_ = true;
    return std::nullopt;
  }
  return to.size();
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
  if (changed_ || ahead_->cut() || !as_opened()) {
    failure =
        FileFailure{0, "other", "the file changed while it" + uploaded_as};
  } else if (const int error = ahead_->read_error(); error != 0) {
    // Unchanged, and yet a piece could not be read.
    failure = file_failure_from_errno(error);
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
