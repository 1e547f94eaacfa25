// Bytes that are read a piece at a time where they lie: a request body in
// memory, or a file that is read as it is sent, so that sending it takes one
// copy of each piece and no memory of the file's size.
#ifndef VANDREL_BASE_BYTE_SOURCE_H_
#define VANDREL_BASE_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace vandrel {

class ByteSource {
 public:
  virtual std::uint64_t size() const = 0;

  // Fills the start of `to`, which lies within size(), with the bytes from
  // `offset` on. Returns how many it gave: at least one unless `to` is
  // empty, and fewer than asked for when a shorter piece reads faster.
  // Returns nullopt when it cannot give them as they were when the size was
  // taken: the body must then be cut short, never sent whole with bytes that
  // are not the source's, and the source tells why in its own way.
  virtual std::optional<std::size_t> read(std::uint64_t offset,
                                          std::span<char> to) const = 0;

 protected:
  ~ByteSource() = default;
};

// Bytes in memory, which must outlive the source.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t size() const override { return bytes_.size(); }
  std::optional<std::size_t> read(std::uint64_t offset,
                                  std::span<char> to) const override {
    std::memcpy(to.data(), bytes_.data() + offset, to.size());
    return to.size();
  }

 private:
  std::string_view bytes_;
};

}  // namespace vandrel

#endif  // VANDREL_BASE_BYTE_SOURCE_H_
