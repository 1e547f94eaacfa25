// Which files are mapped and which copied, that both give the file's bytes,
// and what unchanged() says when another program writes to or cuts short a
// mapped file.
#include "base/file_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Sets the file's times of last access and write an hour back, so that a
// write in the test moves them whatever the clock's granularity.
void age(const std::string& path) {
  struct stat info = {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  const timespec times[2] = {{info.st_mtim.tv_sec - 3600, 0},
                             {info.st_mtim.tv_sec - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileContentTest, SmallFilesAreCopiedLargeOnesMapped) {
  TempDir dir;
  static const struct {
    std::size_t size;
    bool mapped;
  } cases[] = {
      {0, false},
      {3, false},
      {kMapFilesFrom - 1, false},
      {kMapFilesFrom, true},
      {kMapFilesFrom * 3 + 5, true},
  };
  for (const auto& c : cases) {
    const std::string bytes = pattern(c.size);
    const auto content =
        read_file_content(dir.write_file("file.bgcode", bytes));
    ASSERT_TRUE(content) << c.size;
    EXPECT_EQ(content->mapped(), c.mapped) << c.size;
    EXPECT_TRUE(content->bytes() == bytes) << c.size;
    EXPECT_TRUE(content->unchanged("x.bgcode")) << c.size;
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

TEST(FileContentTest, OneMappingAtATime) {
  TempDir dir;
  const std::string bytes = pattern(kMapFilesFrom);
  const std::string path = dir.write_file("file.bgcode", bytes);
  auto first = read_file_content(path);
  auto second = read_file_content(path);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_TRUE(first->mapped());
  EXPECT_FALSE(second->mapped());
  EXPECT_TRUE(second->bytes() == bytes);
  // Moved, the mapping still is the one looked after; gone, it makes room.
  FileContent moved = std::move(*first);
  EXPECT_TRUE(moved.bytes() == bytes);
  moved = std::move(*second);
  EXPECT_TRUE(read_file_content(path)->mapped());
}

TEST(FileContentTest, AWriteToAMappedFileIsAChange) {
  TempDir dir;
  const std::string path =
      dir.write_file("file.bgcode", pattern(kMapFilesFrom));
  age(path);
  const auto content = read_file_content(path);
  ASSERT_TRUE(content);
  ASSERT_TRUE(content->mapped());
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

TEST(FileContentTest, AMappedFileCutShortReadsAsZerosPastTheCut) {
  TempDir dir;
  const std::size_t size = kMapFilesFrom * 2;
  const std::size_t cut = kMapFilesFrom + 100;
  const std::string bytes = pattern(size);
  const std::string path = dir.write_file("file.bgcode", bytes);
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);
  {
    const auto content = read_file_content(path);
    ASSERT_TRUE(content);
    ASSERT_TRUE(content->mapped());
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cut)), 0);

    // Without the handler, reading past the cut would end the test with
    // SIGBUS.
    const std::string_view seen = content->bytes();
    ASSERT_EQ(seen.size(), size);
    EXPECT_TRUE(seen.substr(0, cut) == std::string_view(bytes).substr(0, cut));
    EXPECT_EQ(seen.find_first_not_of('\0', cut), std::string_view::npos);
    const Status unchanged = content->unchanged("x.bgcode");
    ASSERT_FALSE(unchanged);
    EXPECT_EQ(unchanged.error().to_string(),
              "FileError(other: the file changed while it was being "
              "uploaded as x.bgcode)");
  }
  struct sigaction after = {};
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vandrel
