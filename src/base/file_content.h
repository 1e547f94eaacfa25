// A file's bytes held in memory, for the upload. A large regular file is not
// copied but mapped, every page of it read in before anything is sent: copying
// 256 MiB into fresh memory costs more than sending it. The price is that the
// mapping shows what others do to the file meanwhile; unchanged() tells.
#ifndef VANDREL_BASE_FILE_CONTENT_H_
#define VANDREL_BASE_FILE_CONTENT_H_

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/growing_buffer.h"

namespace vandrel {

// Files of at least this many bytes are mapped rather than read.
inline constexpr std::size_t kMapFilesFrom = std::size_t{1} << 20;

class FileContent {
 public:
  FileContent(FileContent&& other) noexcept;
  FileContent& operator=(FileContent&& other) noexcept;
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;
  ~FileContent();

  // Every byte of the file as it was read. Where another program has cut a
  // mapped file short since, the missing part reads as zero bytes.
  std::string_view bytes() const;

  // True when the bytes are a mapping of the file rather than a copy.
  bool mapped() const { return mapping_ != nullptr; }

  // Returns success when bytes() is still the file as it was read: always for
  // a copy; for a mapping, when the file has kept its size and time of last
  // change and every page could be read. Otherwise a FileError, which names
  // `stored_as`, the name under which the bytes were sent.
  Status unchanged(std::string_view stored_as) const;

 private:
  friend Result<FileContent> read_file_content(const std::string& path);
  FileContent() = default;
  void release() noexcept;

  GrowingBuffer copy_;
  char* mapping_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;          // the mapped file, kept open to look at it again
  off_t file_size_ = 0;  // its size and time of last write when mapped
  timespec modified_{};
};

// Returns every byte of the file at `path` in memory, with the FileErrors of
// read_file. A regular file of kMapFilesFrom bytes or more is mapped (read
// only, all of it read in before this returns) while no other FileContent
// is; anything else is read into a copy.
Result<FileContent> read_file_content(const std::string& path);

}  // namespace vandrel

#endif  // VANDREL_BASE_FILE_CONTENT_H_
