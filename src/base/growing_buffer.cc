// GrowingBuffer: mmap for the first room, mremap with MREMAP_MAYMOVE after,
// which moves the page table entries to a larger range where the mapping
// cannot grow in place.
#include "base/growing_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace vandrel {
namespace {

std::size_t whole_pages(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return bytes + (page - bytes % page) % page;
}

}  // namespace

GrowingBuffer::GrowingBuffer(GrowingBuffer&& other) noexcept
    : begin_(std::exchange(other.begin_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

GrowingBuffer& GrowingBuffer::operator=(GrowingBuffer&& other) noexcept {
  if (this != &other) {
    release();
    begin_ = std::exchange(other.begin_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

GrowingBuffer::~GrowingBuffer() { release(); }

void GrowingBuffer::release() noexcept {
  if (mapped_ != 0) ::munmap(begin_, mapped_);
  begin_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
}

bool GrowingBuffer::grow(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  const std::size_t pages = whole_pages(capacity);
  if (pages < capacity) return false;  // the rounding wrapped around
  if (pages > mapped_) {
    void* moved = mapped_ == 0
                      ? ::mmap(nullptr, pages, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : ::mremap(begin_, mapped_, pages, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return false;
    begin_ = static_cast<char*>(moved);
    mapped_ = pages;
  }
  capacity_ = capacity;
  return true;
}

void GrowingBuffer::shrink_to_fit() {
  const std::size_t pages = whole_pages(size_);
  if (pages >= mapped_) {
    capacity_ = size_;
    return;
  }
  if (pages == 0) {
    release();
    return;
  }
  // Shrinking in place never moves the mapping.
  if (::mremap(begin_, mapped_, pages, 0) == MAP_FAILED) return;
  mapped_ = pages;
  capacity_ = size_;
}

}  // namespace vandrel
