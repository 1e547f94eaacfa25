// Which files are read into memory and which as they are sent, that both
// give the file's bytes, and what unchanged() says when another program
// writes to or cuts short a file read as it is sent.
#include "base/file_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "temp_dir.h"

namespace vandrel {
namespace {

using testing::TempDir;

// `size` bytes that differ from page to page and are never zero.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>('a' + (i / 4096 + i) % 26);
  return bytes;
}

// Every byte of `source`, asked for in pieces of `piece` bytes as curl does.
std::string read_through(const ByteSource& source, std::size_t piece) {
  std::string bytes(static_cast<std::size_t>(source.size()), '\0');
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t length = std::min(piece, bytes.size() - at);
    source.copy(at, {bytes.data() + at, length});
  }
  return bytes;
}

// Sets the file's times of last access and write an hour back, so that a
// write in the test moves them whatever the clock's granularity.
void age(const std::string& path) {
  struct stat info = {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  const timespec times[2] = {{info.st_mtim.tv_sec - 3600, 0},
                             {info.st_mtim.tv_sec - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileContentTest, SmallFilesAreCopiedLargeOnesReadAsSent) {
  TempDir dir;
  static const struct {
    std::size_t size;
    bool in_memory;
  } cases[] = {
      {0, true},
      {3, true},
      {kCopyFilesUpTo, true},
      {kCopyFilesUpTo + 1, false},
      {kCopyFilesUpTo * 3 + 5, false},
  };
  for (const auto& c : cases) {
    const std::string bytes = pattern(c.size);
    auto read = read_file_content(dir.write_file("file.bgcode", bytes));
    ASSERT_TRUE(read) << c.size;
    // Moved, it still holds the file.
    const FileContent content = std::move(*read);
    EXPECT_EQ(content.in_memory().has_value(), c.in_memory) << c.size;
    if (c.in_memory) {
      EXPECT_TRUE(*content.in_memory() == bytes) << c.size;
    }
    EXPECT_EQ(content.size(), c.size);
    EXPECT_TRUE(read_through(content, 65536 + 7) == bytes) << c.size;
    // Read again from the start, as when curl sends the request anew.
    EXPECT_TRUE(read_through(content, 4096) == bytes) << c.size;
    EXPECT_TRUE(content.unchanged("x.bgcode")) << c.size;
  }
}

TEST(FileContentTest, FailsLikeReadFile) {
  TempDir dir;
  static const struct {
    const char* name;
    const char* report;
  } cases[] = {
      {"missing.bgcode",
       "FileError(not found: No such file or directory (os error 2))"},
      {"", "FileError(is a directory: Is a directory (os error 21))"},
  };
  for (const auto& c : cases) {
    const auto content = read_file_content(dir.path() + "/" + c.name);
    ASSERT_FALSE(content) << c.name;
    EXPECT_EQ(content.error().to_string(), c.report);
  }
}

TEST(FileContentTest, AWriteToAFileReadAsSentIsAChange) {
  TempDir dir;
  const std::string path =
      dir.write_file("file.bgcode", pattern(kCopyFilesUpTo + 1));
  age(path);
  const auto content = read_file_content(path);
  ASSERT_TRUE(content);
  ASSERT_FALSE(content->in_memory());
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "X", 1, 100), 1);
  ::close(fd);
  const Status unchanged = content->unchanged("x.bgcode");
  ASSERT_FALSE(unchanged);
  EXPECT_EQ(unchanged.error().to_string(),
            "FileError(other: the file changed while it was being uploaded as "
            "x.bgcode)");
}

TEST(FileContentTest, AFileCutShortReadsAsZerosPastTheCut) {
  TempDir dir;
  const std::size_t size = kCopyFilesUpTo * 2;
  const std::size_t cut = kCopyFilesUpTo + 100;
  const std::string bytes = pattern(size);
  const std::string path = dir.write_file("file.bgcode", bytes);
  const auto content = read_file_content(path);
  ASSERT_TRUE(content);
  ASSERT_FALSE(content->in_memory());
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);

  const std::string seen = read_through(*content, 65536);
  ASSERT_EQ(seen.size(), size);
  EXPECT_TRUE(seen.substr(0, cut) == std::string_view(bytes).substr(0, cut));
  EXPECT_EQ(seen.find_first_not_of('\0', cut), std::string::npos);
  const Status unchanged = content->unchanged("x.bgcode");
  ASSERT_FALSE(unchanged);
  EXPECT_EQ(unchanged.error().to_string(),
            "FileError(other: the file changed while it was being "
            "uploaded as x.bgcode)");
}

}  // namespace
}  // namespace vandrel
