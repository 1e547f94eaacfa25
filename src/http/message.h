// The request and the reply as the HTTP client takes and gives them: a small
// form of our own, so that nothing above the client sees libcurl.
#ifndef VANDREL_HTTP_MESSAGE_H_
#define VANDREL_HTTP_MESSAGE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace vandrel {

enum class HttpMethod { kGet, kPut, kPost };

struct HttpHeader {
  std::string name;  // sent in lower case whatever its case here
  std::string value;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  Url url;  // its user information is sent as Basic authorization
  // Sent in this order, after the client's own "host" and "accept" (and the
  // "authorization" of the URL's user information).
  std::vector<HttpHeader> headers;
  // The caller's bytes, read in place; they must outlive send(). Without a
  // body no length header is sent.
  std::optional<std::string_view> body;
  // Bounds the whole exchange; without it the head has 30 s and the body 30 s
  // more.
  std::optional<std::chrono::milliseconds> timeout;
  // Called as the body goes out with the bytes sent so far and the total.
  std::function<void(std::uint64_t sent, std::uint64_t total)> upload_progress;
};

struct HttpReply {
  int status = 0;
  std::string content_type;  // empty when the reply has none
  std::string body;
};

// The longest reply body that the client holds; a longer one is a failure.
inline constexpr std::size_t kMaxReplyBody = std::size_t{64} << 20;

}  // namespace vandrel

#endif  // VANDREL_HTTP_MESSAGE_H_
