// A small state machine over head lines; curl has parsed their syntax.
#include "http/reply_head.h"

#include <cstdlib>

#include "base/ascii.h"
#include "http/redirect_policy.h"

namespace vandrel {
namespace {

std::string_view trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Adds the members of a Content-Length value to `length`, the value that the
// head gave so far; false when one differs from it.
bool same_content_length(std::string_view value,
                         std::optional<std::string>& length) {
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view member = trim(value.substr(0, comma));
    if (!length) {
      length = std::string(member);
    } else if (*length != member) {
      return false;
    }
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

// How many WWW-Authenticate fields of a head are looked at.
constexpr std::size_t kSchemesKept = 4;

}  // namespace

ReplyHeadReader::Verdict ReplyHeadReader::on_line(std::string_view line) {
  if (complete_) {
    trailer_bytes_ += line.size();
    return trailer_bytes_ > kMaxTrailerBytes ? Verdict::kTrailersTooLarge
                                             : Verdict::kGoOn;
  }
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    status_ = space == std::string_view::npos
                  ? 0
                  : std::strtol(std::string(line.substr(space + 1, 3)).c_str(),
                                nullptr, 10);
    // "HTTP/1.1 404 Not Found": what follows the code and its space.
    const std::string_view after_code = space == std::string_view::npos
                                            ? std::string_view()
                                            : line.substr(space + 1);
    reason_ = after_code.size() > 4 ? trim(after_code.substr(4)) : "";
    location_.reset();
    content_length_.reset();
    authenticate_schemes_.clear();
  } else if (line == "\r\n" || line == "\n") {
    // The blank line ends a head. An interim head and a redirect's head are
    // not the reply's: the wait for the head goes on.
    const bool interim = status_ < 200;
    const bool redirect = is_redirect_status(status_) && location_.has_value();
    complete_ = !interim && !redirect;
  } else if (const std::size_t colon = line.find(':');
             colon != std::string_view::npos) {
    const std::string_view name = line.substr(0, colon);
    if (equals_ignoring_ascii_case(name, "location")) {
      if (!location_) location_ = std::string(trim(line.substr(colon + 1)));
    } else if (equals_ignoring_ascii_case(name, "www-authenticate")) {
      const std::string_view value = trim(line.substr(colon + 1));
      const std::string_view scheme =
          value.substr(0, value.find_first_of(" \t,"));
      if (!scheme.empty() && authenticate_schemes_.size() < kSchemesKept)
        authenticate_schemes_.push_back(ascii_lower(scheme));
    } else if (equals_ignoring_ascii_case(name, "content-length") &&
               !same_content_length(line.substr(colon + 1), content_length_)) {
      return Verdict::kConflictingLengths;
    }
  }
  return Verdict::kGoOn;
}

}  // namespace vandrel
