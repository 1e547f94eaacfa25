// The scripted fake printer of the end-to-end tests: an HTTP/1.1 server on a
// loopback address and a kernel-picked port that answers each request as the
// test scripted it for its method and path, and records every request as it
// arrived. Requests in absolute form ("GET http://host:port/path", as a proxy
// receives them) are matched by their path and answered by the fake itself;
// nothing is ever forwarded.
#ifndef VANDREL_TESTS_FAKE_PRINTER_H_
#define VANDREL_TESTS_FAKE_PRINTER_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_server.h"
#include "scripted_reply.h"

namespace vandrel::testing {

// Computes the reply to one request; called on the connection's thread.
using ReplyScript = std::function<Reply(const ReceivedRequest&)>;

// Acts once a request's head has arrived, before its body is read; called on
// the connection's thread.
using HeadScript = std::function<void(const ReceivedRequest& head)>;

class FakePrinter {
 public:
  // Starts listening at once; throws std::runtime_error when it cannot (the
  // tests then fail with the message). `options.host` may be another
  // 127.0.0.x or "::1".
  explicit FakePrinter(HttpServerOptions options = {});
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;
  // Stops the server within a bounded time, also while a reply is delayed,
  // dripping or held.
  ~FakePrinter();

  std::uint16_t port() const { return server_->port(); }
  // "127.0.0.1:PORT" (or "[::1]:PORT"): the `ip_addr` of a configuration.
  std::string address() const { return server_->address(); }
  // "http://" + address() + path.
  std::string url(std::string_view path) const;

  // Scripts the replies to `method` (exact, or "*" for any method) on `path`
  // (the target's path without query, exact; or "*" for any path of an exact
  // method, for paths a test cannot know, such as a fresh upload name). A later
  // call for the same method and path replaces the earlier one; an exact
  // method wins over "*", and an exact path over "*".
  //   on(m, p, reply):           every request gets `reply`.
  //   on(m, p, {r1, r2, ...}):   the first request gets r1, the next r2, and
  //                              so on; the last one repeats.
  //   on(m, p, script):          `script` computes each reply.
  void on(std::string method, std::string path, Reply reply);
  void on(std::string method, std::string path, std::vector<Reply> replies);
  void on(std::string method, std::string path, ReplyScript script);
  // The reply to requests that no script matches; by default a 404 with the
  // text "not found\n".
  void set_default_reply(Reply reply);
  // Runs `script` at the head of every request from now on, such as to
  // change a file while it is being uploaded.
  void on_head(HeadScript script);

  // A copy of every request recorded so far, in the order of arrival.
  std::vector<ReceivedRequest> requests() const;
  // Waits until at least `count` requests have been recorded; returns false
  // when `timeout` passed first.
  bool wait_for_requests(std::size_t count,
                         std::chrono::milliseconds timeout) const;
  // How many TCP connections have been accepted so far.
  std::size_t connection_count() const { return server_->connection_count(); }

 private:
  struct Script {
    std::vector<Reply> replies;  // in turn, the last repeating
    std::size_t next = 0;
    ReplyScript compute;  // used instead when set
  };
  void handle(const ReceivedRequest& request, ReplyWriter& writer);
  Reply reply_for(const ReceivedRequest& request);

  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::map<std::pair<std::string, std::string>, Script> scripts_;
  Reply default_reply_;
  HeadScript head_script_;
  std::vector<ReceivedRequest> requests_;
  std::unique_ptr<HttpServer> server_;  // last: stopped before the rest goes
};

// The header lines of `request` as "name: value", in order, names with their
// case as sent.
std::vector<std::string> header_lines(const ReceivedRequest& request);

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_FAKE_PRINTER_H_
