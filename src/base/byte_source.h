// Bytes that are read a piece at a time where they lie: a request body in
// memory, or a file that is read as it is sent, so that sending it takes one
// copy of each piece and no memory of the file's size.
#ifndef VANDREL_BASE_BYTE_SOURCE_H_
#define VANDREL_BASE_BYTE_SOURCE_H_

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace vandrel {

class ByteSource {
 public:
  virtual std::uint64_t size() const = 0;

  // Fills `to` with the bytes from `offset` on; the piece lies within size().
  // A source that cannot give every byte fills in zero bytes and says so
  // later, in its own way: the transfer goes on, and its caller decides.
  virtual void copy(std::uint64_t offset, std::span<char> to) const = 0;

 protected:
  ~ByteSource() = default;
};

// Bytes in memory, which must outlive the source.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t size() const override { return bytes_.size(); }
  void copy(std::uint64_t offset, std::span<char> to) const override {
    std::memcpy(to.data(), bytes_.data() + offset, to.size());
  }

 private:
  std::string_view bytes_;
};

}  // namespace vandrel

#endif  // VANDREL_BASE_BYTE_SOURCE_H_
