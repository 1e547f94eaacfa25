// A file's bytes for the upload. A small file, a pipe or a device is read
// into memory; a large regular file is kept open and read a piece at a time
// with pread(2) straight into the buffer of the one who sends it, which costs
// no memory of its size and no copy between. Either way what others do to
// the file meanwhile can be told: the bytes stop where it shows, and
// afterwards unchanged() says so.
#ifndef VANDREL_BASE_FILE_CONTENT_H_
#define VANDREL_BASE_FILE_CONTENT_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_source.h"
#include "base/error.h"
#include "base/growing_buffer.h"

namespace vandrel {

// Regular files of up to this many bytes are read into memory; larger ones
// are read as they are sent.
inline constexpr std::size_t kCopyFilesUpTo = std::size_t{1} << 20;

class FileContent final : public ByteSource {
 public:
  FileContent(FileContent&& other) noexcept;
  FileContent& operator=(FileContent&& other) noexcept;
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;
  ~FileContent();

  std::uint64_t size() const override;
  // From a file read as it is sent, the bytes that the file holds now, read
  // into `to` itself: a piece shorter than `to` when that brings the later
  // pieces to the same place within a memory page as within the file's
  // pages, which the system copies fastest. None (nullopt) once a read has
  // failed, the file has ended before its size, or it has another size or
  // time of last write than when it was opened, which is looked at before
  // the last byte is given; nothing is given after that.
  std::optional<std::size_t> read(std::uint64_t offset,
                                  std::span<char> to) const override;

  // Every byte, when they are in memory; nothing for a file read as it is
  // sent.
  std::optional<std::string_view> in_memory() const;

  // Up to `count` bytes from the start, as the file holds them now, for a
  // look at what was sent; fewer when it is shorter or cannot be read. It
  // changes nothing of what read() gives or refused() and unchanged() say.
  std::string leading_bytes(std::size_t count) const;

  // True once read() has refused to give bytes, so that the upload was cut
  // short for the file's sake.
  bool refused() const { return refused_; }

  // Returns success when every byte given out is the file as it was opened:
  // always for bytes in memory; for a file read as it is sent, when it has
  // kept its size and time of last write and every piece could be read.
  // Otherwise a FileError, which names `stored_as`, the name under which the
  // bytes were sent (FileFailure::stored_as, and in its message).
  Status unchanged(std::string_view stored_as) const;

 private:
  friend Result<FileContent> read_file_content(const std::string& path);
  FileContent() = default;
  // Whether the open file still has the size and time of last write that it
  // had when it was opened.
  bool as_opened() const;
  // Refuses this and every later read, for `error` (an errno value) or,
  // with 0, for a change of the file.
  std::nullopt_t refuse(int error) const;

  GrowingBuffer copy_;
  int fd_ = -1;  // the file read as it is sent, else closed
  std::uint64_t size_ = 0;
  timespec modified_{};  // its time of last write when it was opened
  // What read() saw: the end of the last piece given, in memory; the first
  // read that failed (errno) or that found the file changed.
  mutable const char* given_up_to_ = nullptr;
  mutable bool refused_ = false;
  mutable int read_error_ = 0;
};

// Returns the file at `path` for the upload, with the FileErrors of
// read_file. A regular file of more than kCopyFilesUpTo bytes is read as it
// is sent; anything else is read now, into memory.
Result<FileContent> read_file_content(const std::string& path);

}  // namespace vandrel

#endif  // VANDREL_BASE_FILE_CONTENT_H_
