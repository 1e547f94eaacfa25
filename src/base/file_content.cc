// FileContent: a private read-only mapping with MAP_POPULATE for a large
// regular file, read_all for the rest. A program that truncates a mapped file
// would end this one with SIGBUS at the first byte past the new end; while the
// mapping exists, a handler of SIGBUS puts zero pages where the file is gone,
// so that the copy that faulted goes on and unchanged() can say what happened.
#include "base/file_content.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "base/file.h"

namespace vandrel {
namespace {

// The one mapping that the handler looks after (page-aligned, end excluded),
// and whether it had to step in. The handler only reads these, the main thread
// sets them around the handler's lifetime.
std::atomic<std::uintptr_t> guarded_begin{0};
std::atomic<std::uintptr_t> guarded_end{0};
std::atomic<bool> guarded_fault{false};
std::uintptr_t page_size = 4096;
struct sigaction previous_action = {};

void on_bus_error(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t begin = guarded_begin.load();
  const std::uintptr_t end = guarded_end.load();
  if (info->si_code > 0 && begin != 0 && address >= begin && address < end) {
    // From the faulting page to the end, the mapping becomes zero pages; the
    // faulting access is made again when the handler returns.
    const std::uintptr_t page = address & ~(page_size - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      guarded_fault.store(true);
      return;
    }
  }
  // Not the mapping's: whatever would have happened without this handler.
  ::sigaction(SIGBUS, &previous_action, nullptr);
  if (info->si_code <= 0) ::raise(signal);  // sent, not a fault: send it again
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileContent::FileContent(FileContent&& other) noexcept
    : copy_(std::move(other.copy_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      fd_(std::exchange(other.fd_, -1)),
      file_size_(other.file_size_),
      modified_(other.modified_) {}

FileContent& FileContent::operator=(FileContent&& other) noexcept {
  if (this != &other) {
    release();
    copy_ = std::move(other.copy_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    size_ = std::exchange(other.size_, 0);
    fd_ = std::exchange(other.fd_, -1);
    file_size_ = other.file_size_;
    modified_ = other.modified_;
  }
  return *this;
}

FileContent::~FileContent() { release(); }

void FileContent::release() noexcept {
  if (mapping_ != nullptr) {
    ::sigaction(SIGBUS, &previous_action, nullptr);
    guarded_begin.store(0);
    guarded_end.store(0);
    ::munmap(mapping_, size_);
    mapping_ = nullptr;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string_view FileContent::bytes() const {
  if (mapping_ != nullptr) return {mapping_, size_};
  return copy_.bytes();
}

Status FileContent::unchanged(std::string_view stored_as) const {
  if (mapping_ == nullptr) return {};
  struct stat now = {};
  if (::fstat(fd_, &now) != 0) return fail(file_error_from_errno(errno));
  // The time of last change would also move when the file is only renamed
  // or its mode changed; its size and time of last write are what matter.
  if (now.st_size != file_size_ || !same_time(now.st_mtim, modified_)) {
    return fail(Error::file_error(
        FileFailure{0, "other",
                    "the file changed while it was being uploaded as " +
                        std::string(stored_as)}));
  }
  // Unchanged, and yet a page was missing: it could not be read.
  if (guarded_fault.load()) return fail(file_error_from_errno(EIO));
  return {};
}

Result<FileContent> read_file_content(const std::string& path) {
  FileContent content;
  content.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (content.fd_ < 0) return fail(file_error_from_errno(errno));
  struct stat info = {};
  if (::fstat(content.fd_, &info) != 0)
    return fail(file_error_from_errno(errno));

  if (S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<std::uintmax_t>(info.st_size) >= kMapFilesFrom &&
      static_cast<std::uintmax_t>(info.st_size) <= SIZE_MAX &&
      guarded_begin.load() == 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                           content.fd_, 0);
    if (mapping != MAP_FAILED) {
      content.mapping_ = static_cast<char*>(mapping);
      content.size_ = size;
      content.file_size_ = info.st_size;
      content.modified_ = info.st_mtim;
      page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
      const auto begin = reinterpret_cast<std::uintptr_t>(mapping);
      guarded_fault.store(false);
      guarded_begin.store(begin);
      guarded_end.store((begin + size + page_size - 1) & ~(page_size - 1));
      struct sigaction action = {};
      action.sa_sigaction = on_bus_error;
      action.sa_flags = SA_SIGINFO;
      sigemptyset(&action.sa_mask);
      ::sigaction(SIGBUS, &action, &previous_action);
      return content;
    }
    // A file system that cannot map the file still lets it be read.
  }

  Result<GrowingBuffer> copy = read_all(content.fd_);
  if (!copy) return fail(std::move(copy.error()));
  content.copy_ = std::move(*copy);
  ::close(std::exchange(content.fd_, -1));
  return content;
}

}  // namespace vandrel
