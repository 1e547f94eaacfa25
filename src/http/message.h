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

#include "base/byte_source.h"
#include "url/url.h"

namespace vandrel {

enum class HttpMethod { kGet, kPut, kPost };

struct HttpHeader {
  std::string name;  // sent in lower case whatever its case here
  std::string value;
};

// Where a request stands, as the client reports it while the request runs.
struct HttpProgress {
  enum class Phase {
    kConnecting,  // resolving the name and connecting
    kSending,     // connected, handing the request body to the system
    kWaiting,     // the request handed over whole, no reply head yet
    kReceiving,   // the reply head has arrived
    kDone,        // the request is over, with a reply or a failure
  };
  Phase phase = Phase::kConnecting;
  // Within kConnecting: the client is still looking the host's name up.
  bool looking_up = false;
  std::string_view host;     // of the hop being made, as in its URL
  std::string_view address;  // "host:port" of the hop being made
  std::uint64_t body_size = 0;
  // Bytes of the body handed to the system so far, and of those the bytes
  // that the other end has acknowledged, where the system says.
  std::uint64_t body_sent = 0;
  std::optional<std::uint64_t> body_acked;
  std::chrono::milliseconds elapsed{0};  // since the request was sent
  // Until the bound of the current phase runs out: the request's own time-out,
  // else the head's kHeadTimeout, then the body's kBodyTimeout.
  std::chrono::milliseconds time_left{0};
};

// How often, at the least, a request tells its observer how it stands.
inline constexpr std::chrono::milliseconds kObserveInterval{200};

// Called on the caller's thread while a request runs, at least every
// kObserveInterval and when the phase changes; last with kDone.
using HttpObserver = std::function<void(const HttpProgress&)>;

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  Url url;  // its user information is sent as Basic authorization
  // Sent in this order, after the client's own "host" and "accept" (and the
  // "authorization" of the URL's user information).
  std::vector<HttpHeader> headers;
  // The caller's bytes, read a piece at a time as they are sent; they must
  // outlive send(). Without a body no length header is sent.
  const ByteSource* body = nullptr;
  // Bounds the whole exchange; without it the head has kHeadTimeout and the
  // body kBodyTimeout more (http/deadlines.h).
  std::optional<std::chrono::milliseconds> timeout;
  // Told how the request stands while it runs; may be empty.
  HttpObserver observer;
};

struct HttpReply {
  int status = 0;
  std::string reason;        // the reason phrase of the status line, as sent
  std::string content_type;  // empty when the reply has none
  std::string body;
  Url url;  // the address that answered: the request's, or a redirect's
  // The schemes of its WWW-Authenticate challenges, in lower case.
  std::vector<std::string> authenticate_schemes{};
  // The proxy that the reply came through, its password masked, and the
  // environment variable that named it; empty for a direct request.
  std::string proxy{};
  std::string proxy_variable{};
};

// The longest reply body that the client holds; a longer one is a failure.
inline constexpr std::size_t kMaxReplyBody = std::size_t{64} << 20;

}  // namespace vandrel

#endif  // VANDREL_HTTP_MESSAGE_H_
