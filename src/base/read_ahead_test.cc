// The bytes that a ReadAhead gives, in order and out of it, in pieces that
// do not fall on its blocks, and where a file that is cut short or cannot be
// read stops them.
#include "base/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "temp_dir.h"

namespace vandrel {
namespace {

using testing::TempDir;

constexpr std::size_t kBlock = 4096;

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(1 + i * 131 % 251);
  return bytes;
}

// The bytes from `offset` to `end` in pieces of `piece`, up to the first
// piece that cannot be given whole.
std::string read_through(ReadAhead& ahead, std::size_t offset, std::size_t end,
                         std::size_t piece) {
  std::string bytes(end - offset, '\0');
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t length = std::min(piece, bytes.size() - at);
    if (!ahead.copy(offset + at, {bytes.data() + at, length})) {
      bytes.resize(at);
      break;
    }
  }
  return bytes;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  int open_file(const std::string& bytes) {
    fd_ = ::open(dir_.write_file("file", bytes).c_str(), O_RDONLY);
    return fd_;
  }
  ~ReadAheadTest() override {
    if (fd_ >= 0) ::close(fd_);
  }
  TempDir dir_;
  int fd_ = -1;
};

TEST_F(ReadAheadTest, GivesTheFileInAnyPiecesInOrder) {
  const std::string bytes = pattern(kBlock * 9 + 17);
  const int fd = open_file(bytes);
  ASSERT_GE(fd, 0);
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, kBlock - 1, kBlock, kBlock + 1,
        kBlock * 2 + kBlock / 2, bytes.size()}) {
    ReadAhead ahead(fd, bytes.size(), kBlock);
    EXPECT_TRUE(read_through(ahead, 0, bytes.size(), piece) == bytes) << piece;
    EXPECT_FALSE(ahead.cut());
    EXPECT_EQ(ahead.read_error(), 0);
  }
}

TEST_F(ReadAheadTest, StartsAgainWhereItIsAskedElsewhere) {
  const std::string bytes = pattern(kBlock * 6 + 5);
  const int fd = open_file(bytes);
  ASSERT_GE(fd, 0);
  ReadAhead ahead(fd, bytes.size(), kBlock);
  const std::size_t middle = kBlock * 3 + 100;
  EXPECT_TRUE(read_through(ahead, middle, middle + kBlock, 1000) ==
              bytes.substr(middle, kBlock));
  // From the start again, as curl does when it sends the request anew.
  EXPECT_TRUE(read_through(ahead, 0, bytes.size(), kBlock) == bytes);
  EXPECT_TRUE(read_through(ahead, 10, 20, 3) == bytes.substr(10, 10));
}

TEST_F(ReadAheadTest, StopsAtACutAndAfterAFailedRead) {
  const std::size_t size = kBlock * 5;
  const std::size_t cut = kBlock * 2 + 300;
  const std::string bytes = pattern(size);
  const int fd = open_file(bytes);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(
      ::truncate((dir_.path() + "/file").c_str(), static_cast<off_t>(cut)), 0);
  ReadAhead ahead(fd, size, kBlock);
  const std::string seen = read_through(ahead, 0, size, 1000);
  EXPECT_TRUE(seen == bytes.substr(0, cut / 1000 * 1000));
  EXPECT_TRUE(ahead.cut());
  // Nothing is read after it, from anywhere.
  EXPECT_EQ(read_through(ahead, 0, 10, 10), "");

  // A directory cannot be read.
  const int folder = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  {
    ReadAhead failing(folder, size, kBlock);
    EXPECT_EQ(read_through(failing, 0, size, kBlock), "");
    EXPECT_EQ(failing.read_error(), EISDIR);
    EXPECT_FALSE(failing.cut());
  }
  ::close(folder);
}

}  // namespace
}  // namespace vandrel
