// read_all on pipes: the bytes whole across the buffer's growth, and the
// bounds on what a pipe may give, each found one byte past it.
#include "base/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace vandrel {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// `size` bytes that differ from page to page and are never zero.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>('a' + (i / 4096 + i) % 26);
  return bytes;
}

// read_all of a pipe into which another thread writes `bytes`.
Result<GrowingBuffer> read_pipe(const std::string& bytes, std::size_t max_bytes,
                                std::size_t max_stream_bytes) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([&bytes, fd = ends[1]] {
    // A reader that stops early makes the write fail with EPIPE; the signal
    // that comes with it stays pending on this thread and ends with it.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
      if (put <= 0) break;  // the reader stopped early
      at += static_cast<std::size_t>(put);
    }
    ::close(fd);
  });
  Result<GrowingBuffer> result = read_all(ends[0], max_bytes, max_stream_bytes);
  ::close(ends[0]);
  writer.join();
  return result;
}

TEST(FileTest, PipesWithinAndPastTheirBounds) {
  const std::string too_large =
      "FileError(out of memory: the input is too large for memory (os error "
      "12))";
  const std::string file_too_large =
      "FileError(file too large: File too large (os error 27))";
  const std::size_t any = std::numeric_limits<std::size_t>::max();
  const struct {
    const char* name;
    std::size_t size;
    std::size_t max_bytes;
    std::size_t max_stream_bytes;
    std::string report;  // empty: the bytes come whole
  } cases[] = {
      {"empty", 0, any, kMiB, ""},
      {"one byte", 1, any, kMiB, ""},
      {"across many growths", 3 * kMiB + 17, any, kMaxStreamBytes, ""},
      {"the stream bound", kMiB, any, kMiB, ""},
      {"a byte past the stream bound", kMiB + 1, any, kMiB, too_large},
      {"far past the stream bound", 5 * kMiB, any, kMiB, too_large},
      {"an odd stream bound", 100'001, any, 100'000, too_large},
      {"max_bytes", 70'000, 70'000, kMiB, ""},
      {"a byte past max_bytes", 70'001, 70'000, kMiB, file_too_large},
      // The lower bound tells.
      {"max_bytes below the stream bound", kMiB, 1000, kMiB, file_too_large},
      {"the stream bound below max_bytes", kMiB + 1, 2 * kMiB, kMiB, too_large},
  };
  for (const auto& c : cases) {
    const std::string bytes = pattern(c.size);
    const Result<GrowingBuffer> read =
        read_pipe(bytes, c.max_bytes, c.max_stream_bytes);
    if (c.report.empty()) {
      ASSERT_TRUE(read) << c.name << ": " << read.error().to_string();
      EXPECT_EQ(read->size(), c.size) << c.name;
      EXPECT_TRUE(read->bytes() == bytes) << c.name;
    } else {
      ASSERT_FALSE(read) << c.name;
      EXPECT_EQ(read.error().to_string(), c.report) << c.name;
      // Told apart from the memory by its value, not by its text.
      const FileFailure& failure = *read.error().file_failure();
      if (c.report == too_large) {
        EXPECT_EQ(failure.bound, FileFailure::Bound::kStream) << c.name;
        EXPECT_EQ(failure.bound_bytes, c.max_stream_bytes) << c.name;
      } else {
        EXPECT_EQ(failure.bound, FileFailure::Bound::kNone) << c.name;
      }
    }
  }
}

// A regular file has no stream bound; its own size decides.
TEST(FileTest, RegularFilesHaveNoStreamBound) {
  char name[] = "/tmp/vandrel-file-test-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  const std::string bytes = pattern(kMiB + 3);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  const Result<GrowingBuffer> read =
      read_all(fd, std::numeric_limits<std::size_t>::max(), 1000);
  ::close(fd);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_TRUE(read->bytes() == bytes);
}

}  // namespace
}  // namespace vandrel
