// ReadAhead: two blocks, filled in turn by the thread and given out in the
// same turn; the thread never touches a full block, the caller never one
// that is not full.
#include "base/read_ahead.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vandrel {

ReadAhead::ReadAhead(int fd, std::uint64_t size, std::size_t block)
    : fd_(fd), size_(size), block_(block) {}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  emptied_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool ReadAhead::cut() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return cut_;
}

int ReadAhead::read_error() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return read_error_;
}

std::size_t ReadAhead::read_at(std::uint64_t offset, std::span<char> to,
                               bool& cut, int& error) const {
  std::size_t done = 0;
  while (done < to.size()) {
    const ssize_t got = ::pread(fd_, to.data() + done, to.size() - done,
                                static_cast<off_t>(offset + done));
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got == 0) {
      cut = true;
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  return done;
}

void ReadAhead::start_thread() {
  try {
    for (Block& block : blocks_) block.bytes.reset(new char[block_]);
    // Signals stay the main thread's: its handlers erase the status line.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread_ = std::thread(&ReadAhead::run, this);
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  } catch (const std::bad_alloc&) {
  }
  thread_state_ = thread_.joinable() ? Thread::kRunning : Thread::kNone;
}

void ReadAhead::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    emptied_.wait(lock, [this] {
      return stop_ || (!blocks_[fill_].full && next_read_ < size_ && !halted());
    });
    if (stop_) return;
    Block& block = blocks_[fill_];
    const std::uint64_t start = next_read_;
    const std::uint64_t generation = generation_;
    const auto length = static_cast<std::size_t>(
        std::min<std::uint64_t>(block_, size_ - start));
    lock.unlock();
    bool cut = false;
    int error = 0;
    const std::size_t got =
        read_at(start, {block.bytes.get(), length}, cut, error);
    lock.lock();
    // Started again elsewhere meanwhile: these bytes are of no use.
    if (generation != generation_) continue;
    block.start = start;
    block.length = got;
    block.full = true;
    next_read_ = start + got;
    fill_ = (fill_ + 1) % blocks_.size();
    cut_ = cut_ || cut;
    if (read_error_ == 0) read_error_ = error;
    filled_.notify_one();
  }
}

bool ReadAhead::copy(std::uint64_t offset, std::span<char> to) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (thread_state_ == Thread::kNotStarted) start_thread();
  if (thread_state_ == Thread::kNone) {
    if (halted()) return false;
    bool cut = false;
    int error = 0;
    const std::size_t done = read_at(offset, to, cut, error);
    cut_ = cut;
    read_error_ = error;
    return done == to.size();
  }
  if (offset != expected_) {
    ++generation_;
    for (Block& block : blocks_) block.full = false;
    front_ = fill_ = 0;
    next_read_ = offset;
    emptied_.notify_one();
  }
  std::size_t done = 0;
  while (done < to.size()) {
    Block& block = blocks_[front_];
    filled_.wait(lock, [&] { return block.full || halted(); });
    if (!block.full) break;  // halted, and nothing more was read
    const std::uint64_t at = offset + done;
    const auto skip = static_cast<std::size_t>(at - block.start);
    const std::size_t length = std::min(block.length - skip, to.size() - done);
    std::memcpy(to.data() + done, block.bytes.get() + skip, length);
    done += length;
    if (skip + length == block.length) {
      const bool last = block.length < block_;
      block.full = false;
      front_ = (front_ + 1) % blocks_.size();
      emptied_.notify_one();
      if (last && halted()) break;
    }
  }
  expected_ = offset + done;
  return done == to.size();
}

}  // namespace vandrel
