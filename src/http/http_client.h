// The blocking HTTP/1.1 client that every printer request goes through: a
// small request and reply of our own, sent over one connection that the
// requests of a run share. The defaults that reach the printer (time-outs,
// headers, redirects, proxies, user information) are fixed here.
#ifndef VANDREL_HTTP_HTTP_CLIENT_H_
#define VANDREL_HTTP_HTTP_CLIENT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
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

// The two phases of a request without a time-out of its own.
struct HttpPhaseTimeouts {
  // From sending until the reply head has arrived, connecting included.
  std::chrono::milliseconds head = std::chrono::seconds(30);
  // From the reply head until the end of the body.
  std::chrono::milliseconds body = std::chrono::seconds(30);
};

class HttpClient {
 public:
  // Sends nothing yet and loads nothing: libcurl is loaded and set up when the
  // first request is sent. The program keeps the default phases; tests
  // shorten them.
  explicit HttpClient(HttpPhaseTimeouts phases = {});
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `request`, follows up to 9 redirects and reads the whole reply body,
  // whatever the status. Returns an HttpError of stage build (nothing sent),
  // send, redirect or body.
  Result<HttpReply> send(const HttpRequest& request);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_HTTP_CLIENT_H_
