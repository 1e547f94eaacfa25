// Which files are read into memory and which as they are sent, that both
// give the file's bytes, and that a file read as it is sent which another
// program writes to or cuts short stops giving them and says so.
#include "base/file_content.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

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

// What a transfer that asks for pieces of `piece` bytes, as curl does, is
// given of `source`: the bytes up to the first refusal, and whether there
// was one.
struct ReadThrough {
  std::string bytes;
  bool refused = false;
};
ReadThrough read_through(const ByteSource& source, std::size_t piece) {
  ReadThrough seen;
  std::string buffer(piece, '\0');
  while (seen.bytes.size() < source.size()) {
    const std::size_t length = static_cast<std::size_t>(
        std::min<std::uint64_t>(piece, source.size() - seen.bytes.size()));
    const std::optional<std::size_t> given =
        source.read(seen.bytes.size(), {buffer.data(), length});
    if (!given) {
      seen.refused = true;
      break;
    }
    EXPECT_GT(*given, 0u);
    EXPECT_LE(*given, length);
    seen.bytes.append(buffer, 0, *given);
  }
  return seen;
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
    EXPECT_TRUE(read_through(content, 65536 + 7).bytes == bytes) << c.size;
    // Read again from the start, as when curl sends the request anew.
    EXPECT_TRUE(read_through(content, 4096).bytes == bytes) << c.size;
    EXPECT_EQ(content.leading_bytes(4), bytes.substr(0, 4)) << c.size;
    EXPECT_FALSE(content.refused()) << c.size;
    EXPECT_TRUE(content.unchanged("x.bgcode")) << c.size;
  }
}

// A piece read into a buffer that is out of step with the file, at another
// place within a memory page than within the file's pages, stops where the
// next one, read into the start of the same buffer, lands in step; one that
// goes on where the last one ended is not cut, and neither is one in step.
TEST(FileContentTest, PiecesBringTheBufferInStepWithTheFile) {
  TempDir dir;
  const std::string bytes = pattern(kCopyFilesUpTo * 4);
  const auto content = read_file_content(dir.write_file("file.bgcode", bytes));
  ASSERT_TRUE(content);
  ASSERT_FALSE(content->in_memory());
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t kBuffer = 256 * 1024;
  char* const pages = static_cast<char*>(std::aligned_alloc(page, kBuffer * 2));
  ASSERT_NE(pages, nullptr);
  const std::string_view file = bytes;
  const auto read = [&](std::uint64_t offset, char* at, std::size_t length) {
    const std::optional<std::size_t> given =
        content->read(offset, {at, length});
    EXPECT_TRUE(given);
    if (!given) return std::size_t{0};
    EXPECT_TRUE(std::string_view(at, *given) == file.substr(offset, *given));
    return *given;
  };
  char* const buffer = pages + 16;
  EXPECT_EQ(read(0, buffer, kBuffer), 16u);       // 16 bytes out of step
  EXPECT_EQ(read(16, buffer, kBuffer), kBuffer);  // in step from here on
  EXPECT_EQ(read(16 + kBuffer, buffer, kBuffer), kBuffer);
  EXPECT_EQ(read(page - 100, buffer, kBuffer), 116u);
  // Going on where the last piece ended: out of step all the same.
  EXPECT_EQ(read(page + 16, buffer + 116, kBuffer), kBuffer);
  EXPECT_EQ(read(0, pages, kBuffer), kBuffer);  // in step at once
  std::free(pages);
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

// Another program's change to a file read as it is sent stops the bytes
// where it shows, and before the last byte at the latest: a body that holds
// them all is the file as it was opened.
TEST(FileContentTest, AChangeStopsTheBytesBeforeTheLastOne) {
  const std::size_t size = kCopyFilesUpTo * 2;
  const std::string bytes = pattern(size);
  constexpr std::size_t kPiece = 65536;
  constexpr std::size_t kCut = 1000000;
  static const struct {
    const char* name;
    void (*change)(int fd);
    std::size_t given;  // the most bytes given before the refusal
  } cases[] = {
      {"cut short", [](int fd) { ASSERT_EQ(::ftruncate(fd, kCut), 0); }, kCut},
      {"grown", [](int fd) { ASSERT_EQ(::pwrite(fd, "M84\n", 4, size), 4); },
       size - 1},
      {"written over at the same size",
       [](int fd) { ASSERT_EQ(::pwrite(fd, "X", 1, 100), 1); }, size - 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.write_old_file("file.bgcode", bytes);
    const auto content = read_file_content(path);
    ASSERT_TRUE(content);
    ASSERT_FALSE(content->in_memory());
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    c.change(fd);
    ::close(fd);

    const ReadThrough seen = read_through(*content, 65536);
    EXPECT_TRUE(seen.refused) << c.name;
    // Up to the piece that would have reached past the cut or to the end.
    EXPECT_LE(seen.bytes.size(), c.given) << c.name;
    EXPECT_GT(seen.bytes.size() + kPiece, c.given) << c.name;
    EXPECT_TRUE(content->refused()) << c.name;
    const Status unchanged = content->unchanged("x.bgcode");
    ASSERT_FALSE(unchanged) << c.name;
    EXPECT_EQ(unchanged.error().to_string(),
              "FileError(other: the file changed while it was being uploaded "
              "as x.bgcode)")
        << c.name;
    EXPECT_EQ(unchanged.error().file_failure()->stored_as, "x.bgcode");
    // Asked again, as when curl sends the request anew: nothing more.
    EXPECT_TRUE(read_through(*content, 65536).bytes.empty()) << c.name;
  }
}

// A change after every byte was given still shows: the printer may hold a
// copy that is neither the old file nor the new.
TEST(FileContentTest, AChangeAfterTheLastByteShowsAfterwards) {
  TempDir dir;
  const std::string path =
      dir.write_old_file("file.bgcode", pattern(kCopyFilesUpTo + 1));
  const auto content = read_file_content(path);
  ASSERT_TRUE(content);
  ASSERT_FALSE(content->in_memory());
  EXPECT_FALSE(read_through(*content, 65536).refused);
  EXPECT_TRUE(content->unchanged("x.bgcode"));
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "X", 1, 100), 1);
  ::close(fd);
  EXPECT_FALSE(content->refused());
  const Status unchanged = content->unchanged("x.bgcode");
  ASSERT_FALSE(unchanged);
  EXPECT_EQ(unchanged.error().to_string(),
            "FileError(other: the file changed while it was being uploaded as "
            "x.bgcode)");
}

}  // namespace
}  // namespace vandrel
