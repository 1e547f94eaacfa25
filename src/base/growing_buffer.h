// Memory for bytes read from a pipe or a device, whose size is known only at
// their end: an anonymous private mapping that grows with mremap. Its pages
// take memory only once bytes are written to them, and growing moves them
// rather than copying them, so that the buffer never holds more than its
// bytes and the page that they end in.
#ifndef VANDREL_BASE_GROWING_BUFFER_H_
#define VANDREL_BASE_GROWING_BUFFER_H_

#include <cstddef>
#include <string_view>

namespace vandrel {

class GrowingBuffer {
 public:
  GrowingBuffer() = default;
  GrowingBuffer(GrowingBuffer&& other) noexcept;
  GrowingBuffer& operator=(GrowingBuffer&& other) noexcept;
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;
  ~GrowingBuffer();

  // Makes room for `capacity` bytes in all, keeping the bytes held. Returns
  // false, with the buffer as it was, when the system gives no more address
  // space.
  bool grow(std::size_t capacity);

  // The room past the bytes held, and the count of bytes written there.
  char* free_space() { return begin_ + size_; }
  std::size_t free_size() const { return capacity_ - size_; }
  void commit(std::size_t written) { size_ += written; }

  // Gives back the address space past the bytes held.
  void shrink_to_fit();

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view bytes() const { return {begin_, size_}; }

 private:
  void release() noexcept;

  char* begin_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // what the caller asked for
  std::size_t mapped_ = 0;    // the same in whole pages; 0 without a mapping
};

}  // namespace vandrel

#endif  // VANDREL_BASE_GROWING_BUFFER_H_
