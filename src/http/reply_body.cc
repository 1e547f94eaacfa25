// The body's buffer grows in powers of two up to the cap itself: the string's
// own growth would reserve up to twice the cap for a body just under it.
#include "http/reply_body.h"

#include <algorithm>
#include <bit>

#include "http/message.h"

namespace vandrel {
namespace {

// What a body's buffer starts with; a power of two, as the cap is. The
// printer's replies are a few hundred bytes; a first buffer of 16 KiB would
// make malloc grow the heap for it and trim the heap again as the bodies are
// freed: four brk calls and the page faults after them in every run.
constexpr std::size_t kFirstBodyCapacity = 1024;
static_assert(std::has_single_bit(kMaxReplyBody));

}  // namespace

bool ReplyBody::append(std::string_view bytes) {
  if (bytes.size() > kMaxReplyBody - bytes_.size()) {
    too_large_ = true;
    return false;
  }
  try {
    const std::size_t needed = bytes_.size() + bytes.size();
    if (needed > bytes_.capacity()) {
      bytes_.reserve(std::min(
          kMaxReplyBody, std::bit_ceil(std::max(needed, kFirstBodyCapacity))));
    }
    bytes_.append(bytes);
  } catch (...) {
    return false;  // out of memory
  }
  return true;
}

}  // namespace vandrel
