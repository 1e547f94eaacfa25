// A printer at the far end of a slow link, for the upload's progress line: a
// server on 127.0.0.1 that takes a request's body at a set pace through a
// small receive buffer, so that what the link has not carried yet waits on
// the client's side, as it does on a slow network; then it answers. It
// serves one connection after another and stops by itself.
#ifndef VANDREL_TESTS_SLOW_LINK_H_
#define VANDREL_TESTS_SLOW_LINK_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace vandrel::testing {

struct SlowLinkOptions {
  // The pace at which the body is read.
  std::size_t bytes_per_second = 64 * 1024;
  // Nothing of the body is read for this long after the head.
  std::chrono::milliseconds hold_before_body{0};
  // Waited after the body, before the reply.
  std::chrono::milliseconds reply_delay{0};
  // Sent as it is once the body has been read; the connection is closed
  // after it.
  std::string reply =
      "HTTP/1.1 201 Created\r\nContent-Length: 6\r\nConnection: close\r\n\r\n"
      "stored";
  // The server stops this long after it started, whatever it is doing.
  std::chrono::milliseconds lifetime = std::chrono::seconds(30);
};

class SlowLinkPrinter {
 public:
  // Listens at once; throws std::runtime_error when it cannot.
  explicit SlowLinkPrinter(SlowLinkOptions options = {});
  SlowLinkPrinter(const SlowLinkPrinter&) = delete;
  SlowLinkPrinter& operator=(const SlowLinkPrinter&) = delete;
  // Stops within a bounded time, also in the middle of a body.
  ~SlowLinkPrinter();

  // "127.0.0.1:PORT": the `ip_addr` of a configuration.
  std::string address() const;
  // The body bytes read so far, over all requests.
  std::uint64_t body_bytes_read() const { return body_bytes_read_.load(); }

 private:
  void serve();
  void serve_connection(int fd);
  // Waits up to `duration` for `fd` to be readable; false when the server is
  // stopping or its lifetime is over.
  bool wait_readable(int fd, std::chrono::milliseconds duration) const;
  bool pause(std::chrono::milliseconds duration) const;

  SlowLinkOptions options_;
  std::chrono::steady_clock::time_point end_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<std::uint64_t> body_bytes_read_{0};
  std::thread thread_;
};

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_SLOW_LINK_H_
