// The lines of a reply head as they arrive, one at a time: which head is the
// reply's (not an interim 1xx head, nor a redirect's), where a redirect
// leads, whether its Content-Length lines agree, and a bound on the trailer
// fields after a chunked body.
#ifndef VANDREL_HTTP_REPLY_HEAD_H_
#define VANDREL_HTTP_REPLY_HEAD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel {

// The most bytes of trailer fields that a reply may send: libcurl bounds the
// head (300 KiB) but keeps every trailer line, so that a printer streaming
// them would fill the memory.
inline constexpr std::size_t kMaxTrailerBytes = 300 * 1024;

class ReplyHeadReader {
 public:
  enum class Verdict {
    kGoOn,
    // Two Content-Length values that differ, which leaves the end of the body
    // ambiguous; a list of equal values counts as that value.
    kConflictingLengths,
    kTrailersTooLarge,  // more than kMaxTrailerBytes after the reply's head
  };

  // Takes one line with its line ending, as the connection delivered it.
  Verdict on_line(std::string_view line);

  // True once the blank line has ended the reply's own head.
  bool complete() const { return complete_; }

  // The reason phrase of the latest status line ("Not Found"), as sent but
  // for the line ending; the reply's own once complete().
  const std::string& reason() const { return reason_; }

  // The first Location value of the latest head, without the blanks around
  // it (the one that curl follows); nullopt when that head has none.
  const std::optional<std::string>& location() const { return location_; }

  // The schemes of the latest head's WWW-Authenticate challenges, in lower
  // case ("digest", "basic"): the first word of each such field, the first
  // few fields.
  const std::vector<std::string>& authenticate_schemes() const {
    return authenticate_schemes_;
  }

 private:
  long status_ = 0;  // of the head being read
  std::string reason_;
  std::optional<std::string> location_;
  std::vector<std::string> authenticate_schemes_;
  std::optional<std::string> content_length_;  // as written
  bool complete_ = false;
  std::size_t trailer_bytes_ = 0;
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_REPLY_HEAD_H_
