// A file read ahead of the one who asks for its bytes, on a thread of its
// own. Sending a large file from the page cache is two copies: from the
// cache into the sender's buffer, and from there to the socket. The first,
// which reads memory that no cache holds, takes as long as the second; read
// ahead, it runs on another core while the sender hands the piece before to
// the system.
#ifndef VANDREL_BASE_READ_AHEAD_H_
#define VANDREL_BASE_READ_AHEAD_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace vandrel {

class ReadAhead {
 public:
  // Pieces of `block` bytes of the open file `fd`, which stays the caller's
  // and must outlive this, are read up to two pieces ahead. The thread
  // starts at the first copy().
  ReadAhead(int fd, std::uint64_t size, std::size_t block);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();

  // Fills `to` with the bytes from `offset` on, which lie within the size;
  // returns false when the file ended or a read failed first. Asked for in
  // order, they come from the pieces read ahead; asked for elsewhere, the
  // reading starts again there. Without a thread (the system gives none)
  // the bytes are read here.
  bool copy(std::uint64_t offset, std::span<char> to);

  // Whether the file ended before its size, and the errno of the first read
  // that failed (0 for none). Nothing is read after either.
  bool cut() const;
  int read_error() const;

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::uint64_t start = 0;
    std::size_t length = 0;
    bool full = false;
  };

  void start_thread();
  void run();
  // Reads up to to.size() bytes at `offset`; returns the count, and leaves
  // in cut_ or read_error_ why it is short. Called without the lock.
  std::size_t read_at(std::uint64_t offset, std::span<char> to, bool& cut,
                      int& error) const;
  bool halted() const { return cut_ || read_error_ != 0; }

  const int fd_;
  const std::uint64_t size_;
  const std::size_t block_;

  mutable std::mutex mutex_;
  std::condition_variable filled_;   // a block became full, or reading halted
  std::condition_variable emptied_;  // a block became free, or stop_ was set
  std::array<Block, 2> blocks_;
  std::size_t front_ = 0;         // the block with the next bytes to give
  std::size_t fill_ = 0;          // the block that the thread fills next
  std::uint64_t next_read_ = 0;   // where the thread reads next
  std::uint64_t expected_ = 0;    // where the next copy() is expected
  std::uint64_t generation_ = 0;  // moves when the reading starts again
  bool cut_ = false;
  int read_error_ = 0;
  bool stop_ = false;
  enum class Thread {
    kNotStarted,
    kRunning,
    kNone
  } thread_state_ = Thread::kNotStarted;
  std::thread thread_;
};

}  // namespace vandrel

#endif  // VANDREL_BASE_READ_AHEAD_H_
