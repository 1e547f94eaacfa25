// A request as the server received it, and the reader that takes
// requests one after another off a connection: request line, headers in
// order with their case, and the body by Content-Length or chunked coding.
#ifndef VANDREL_SIMULATOR_RECEIVED_REQUEST_H_
#define VANDREL_SIMULATOR_RECEIVED_REQUEST_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vandrel::sim {

// One header line of a request, split at its first colon: the name with its
// case as sent, the value without the whitespace around it.
struct HeaderLine {
  std::string name;
  std::string value;
  bool operator==(const HeaderLine&) const = default;
};

// A request as it arrived on the wire.
struct ReceivedRequest {
  std::string request_line;  // without its line end
  std::string method;
  std::string target;  // as sent: "/a?b", or "http://host:port/a?b" via a proxy
  std::string path;    // the target's path, without query; "" for "*" and
                       // authority-form (CONNECT) targets
  std::string version;              // "HTTP/1.1"
  std::vector<HeaderLine> headers;  // in order, duplicates kept
  bool chunked = false;             // the body came in chunked coding
  std::uint64_t body_size = 0;      // bytes of the body (decoded from chunks)
  // Its first RequestLimits::keep_body_bytes bytes, unless a BodyConsumer
  // took it.
  std::string body;
  std::string body_digest;              // fnv1a64_hex of the whole body
  bool complete = true;                 // false when the client closed mid-body
  std::size_t connection_index = 0;     // which accepted connection, from 0
  std::size_t index_on_connection = 0;  // which request on it, from 0
  std::chrono::steady_clock::time_point started;   // its first byte arrived
  std::chrono::steady_clock::time_point received;  // its last byte arrived
  // True once the client has closed or reset the connection or shut down its
  // sending side, and once the server has closed it; callable from any thread
  // for as long as it is kept. Empty for a request from no connection.
  std::function<bool()> client_gone;

  // The value of the first header named `name` (compared without case), or
  // nullopt when there is none.
  std::optional<std::string> header(std::string_view name) const;
  // The values of every header named `name`, in order.
  std::vector<std::string> header_values(std::string_view name) const;
  // True when the client asked for the connection to close after the reply
  // ("Connection: close", or HTTP/1.0 without "Connection: keep-alive").
  bool wants_close() const;
};

// How reading one request ended.
enum class ReadEnd {
  kRequest,   // read in full, or cut short mid-body (ReceivedRequest::complete)
  kClosed,    // the client closed or broke the connection before a body
  kBad,       // not HTTP/1.x: the server answers 400
  kTooLarge,  // a head line or a chunk line past the limit: 431
  kIdle,      // silent past the idle time-out
  kStalled,   // a body that brought too little within the stall time-out
  kStopping,  // the stop descriptor became readable
};

// Takes a request body piece by piece as it arrives.
using BodyConsumer = std::function<void(std::string_view bytes)>;

// Called once a request's head has been read, before its body; returns where
// the body goes: a consumer, or an empty one to keep it in
// ReceivedRequest::body.
using HeadCallback = std::function<BodyConsumer(const ReceivedRequest& head)>;

struct RequestLimits {
  std::size_t keep_body_bytes = std::size_t{1} << 20;  // ReceivedRequest::body
  std::size_t max_head_bytes = 64 * 1024;
  std::chrono::milliseconds idle_timeout{0};  // zero: none
  // A body that brings fewer than `stall_bytes` bytes within a span of
  // `stall_timeout` ends the read with kStalled, a silent one and a dripping
  // one alike. Zero: the idle time-out bounds a body as it bounds a head.
  std::chrono::milliseconds stall_timeout{0};
  std::size_t stall_bytes = 1;
};

// Reads requests from the non-blocking socket `fd`, keeping what the client
// sent beyond the current request for the next one; every wait also ends
// when `stop_fd` becomes readable.
class RequestReader {
 public:
  RequestReader(int fd, int stop_fd, RequestLimits limits)
      : fd_(fd), stop_fd_(stop_fd), limits_(limits) {}

  // Reads the next request into `request` (whose connection fields the caller
  // fills), calling `on_head` once its head is read, before its body; see
  // ReadEnd for how it ends.
  ReadEnd read(ReceivedRequest& request, const HeadCallback& on_head = {});

 private:
  class BodySink;
  ReadEnd read_body(ReceivedRequest& request, BodyConsumer consumer);
  ReadEnd read_chunks(ReceivedRequest& request, BodySink& sink);
  ReadEnd read_exactly(ReceivedRequest& request, std::uint64_t size,
                       BodySink& sink);
  ReadEnd truncated(ReceivedRequest& request, ReadEnd end);
  std::optional<ReadEnd> read_line(std::string& line, bool at_start);
  std::optional<ReadEnd> fill();
  // The poll time-out of fill() in milliseconds (-1: none), or kStalled when
  // the body's span is over with too few bytes.
  std::variant<int, ReadEnd> wait_time();

  int fd_;
  int stop_fd_;
  RequestLimits limits_;
  std::string buffer_;
  std::size_t start_ = 0;  // the bytes before it are consumed
  bool started_ = false;   // the current request's first byte has arrived
  std::chrono::steady_clock::time_point started_at_;
  // While a body is read under RequestLimits::stall_timeout: the end of the
  // current span and the bytes received in it.
  bool watch_stall_ = false;
  std::chrono::steady_clock::time_point span_end_;
  std::size_t span_bytes_ = 0;
};

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_RECEIVED_REQUEST_H_
