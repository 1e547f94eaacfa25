// A reply body as it arrives, held up to kMaxReplyBody bytes.
#ifndef VANDREL_HTTP_REPLY_BODY_H_
#define VANDREL_HTTP_REPLY_BODY_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrel {

class ReplyBody {
 public:
  // Appends `bytes`. Returns false, keeping nothing of them, when they would
  // take the body past kMaxReplyBody (too_large() then tells) or memory runs
  // out.
  bool append(std::string_view bytes);

  bool too_large() const { return too_large_; }

  // Gives up the bytes held.
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  bool too_large_ = false;
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_REPLY_BODY_H_
