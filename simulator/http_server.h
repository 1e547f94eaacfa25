// A small HTTP/1.1 server for the printer simulator and the tests' fake
// printer: it accepts connections, reads each request and hands it to a
// handler, which writes the reply bytes itself, so that the handler can also
// send malformed, slow or truncated replies.
#ifndef VANDREL_SIMULATOR_HTTP_SERVER_H_
#define VANDREL_SIMULATOR_HTTP_SERVER_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tl/expected.hpp>
#include <vector>

#include "received_request.h"

namespace vandrel::sim {

class ClientLink;

// The handler's end of one connection, for writing one reply. Every wait
// returns early when the server stops, so that no reply can keep it running.
class ReplyWriter {
 public:
  // Sends `bytes`; returns false when the connection is closed or broken or
  // the server is stopping.
  bool write(std::string_view bytes);
  // Waits for `duration`; returns false when the server began stopping.
  bool pause(std::chrono::milliseconds duration);
  // Closes the connection in order (FIN) after what was written.
  void close();
  // Resets the connection (RST, by SO_LINGER 0) at once.
  void reset();
  // Keeps the connection open and silent, discarding whatever the client
  // sends, until the client closes it or the server stops; then closes it.
  void hold();
  // True once the connection is closed; the server then reads no further
  // request from it.
  bool closed() const { return fd_ < 0; }

 private:
  friend class HttpServer;
  ReplyWriter(int fd, int stop_fd, std::shared_ptr<ClientLink> link)
      : fd_(fd), stop_fd_(stop_fd), link_(std::move(link)) {}
  // Closes the socket once the link no longer lets other threads look at it.
  void close_socket();
  int fd_;
  int stop_fd_;
  std::shared_ptr<ClientLink> link_;  // null for a connection refused at once
};

// Called on a connection's thread for every request read in full (or cut
// short by the client, see ReceivedRequest::complete). The connection stays
// open for the next request unless the handler closed it.
using HttpHandler = std::function<void(const ReceivedRequest&, ReplyWriter&)>;

// What a head handler decides about a request whose head has arrived.
struct HeadDecision {
  // Kept until the request has been handled or given up (the connection went
  // idle or the server is stopping), and then released: a handler can hold a
  // resource for the time a request runs.
  std::shared_ptr<void> scope;
  // Where the body goes as it arrives instead of ReceivedRequest::body; empty:
  // into ReceivedRequest::body.
  BodyConsumer body;
  // The reply, when it is decided by the head alone: these bytes go out at
  // once, the body is read away without being kept, and the connection is
  // closed; the handler never sees the request.
  std::optional<std::string> reply_now;
};

// Called on a connection's thread when a request's head has been read, before
// its body is.
using HeadHandler = std::function<HeadDecision(const ReceivedRequest&)>;

struct HttpServerOptions {
  // A loopback address literal: "127.0.0.1", another 127.0.0.x, or "::1";
  // with `any_address`, any address literal or host name.
  std::string host = "127.0.0.1";
  // Off, a host that is not a loopback literal is refused, so that no test
  // can listen beyond the machine by accident; the simulator turns it on for
  // the address its user gives.
  bool any_address = false;
  std::uint16_t port = 0;  // 0: the kernel picks a free one
  // How much of each request body ReceivedRequest::body keeps; the digest and
  // size always cover all of it.
  std::size_t keep_body_bytes = std::size_t{1} << 20;
  // The server stops by itself this long after it started; zero: never.
  std::chrono::milliseconds lifetime = std::chrono::minutes(10);
  // A connection silent this long while a request is awaited or being read
  // gets `idle_reply` and is closed; zero: no limit.
  std::chrono::milliseconds idle_timeout{0};
  std::string idle_reply;
  // Nonzero: a request body is bounded by this instead of `idle_timeout`: a
  // body that brings fewer than `body_stall_bytes` within a span of it gets
  // `idle_reply` and its connection is closed, which releases its request
  // scope (HeadDecision::scope).
  std::chrono::milliseconds body_stall_timeout{0};
  std::size_t body_stall_bytes = 1;
  // Nonzero: a connection that comes while this many are open gets 503 and
  // is closed at once, without a thread of its own.
  std::size_t max_connections = 0;
  // A request head longer than this gets 431 and the connection is closed.
  std::size_t max_head_bytes = 64 * 1024;
  // Starts the thread that serves a connection; throws std::system_error when
  // it cannot, as std::thread (the default, when empty) does under a process
  // limit. A connection whose thread cannot start gets 503 and is closed, and
  // the server goes on accepting. Tests give one that fails.
  std::function<std::thread(std::function<void()>)> start_thread;
};

// Listens on the given address from `start` until destruction. A
// request that does not parse as HTTP/1.x gets "400 Bad Request" and its
// connection is closed; the handler never sees it.
class HttpServer {
 public:
  // Binds and listens and starts the accept thread; returns the server, or a
  // message saying which step failed (an address that is no loopback literal,
  // a host name that does not resolve, a port in use, no thread).
  static tl::expected<std::unique_ptr<HttpServer>, std::string> start(
      HttpServerOptions options, HttpHandler handler,
      HeadHandler head_handler = nullptr);

  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Stops: closes the listener and every connection, ends every wait of a
  // handler, and joins every thread. Bounded by what the handlers do between
  // their ReplyWriter calls.
  ~HttpServer();

  std::uint16_t port() const { return port_; }
  const std::string& host() const { return options_.host; }
  // "127.0.0.1:PORT", or "[::1]:PORT": the host and port as they go into an
  // http URL.
  std::string address() const;
  // How many connections have been accepted so far.
  std::size_t connection_count() const { return connection_count_.load(); }
  // Makes every connection and wait end and the server stop accepting;
  // returns at once. The destructor does it too.
  void stop();
  bool stopping() const { return stopping_.load(); }

 private:
  struct Connection;
  HttpServer(HttpServerOptions options, HttpHandler handler,
             HeadHandler head_handler);
  // Waits until a client is waiting to be accepted (true), or the server is
  // stopping or reached `deadline` (false).
  bool wait_for_client(std::chrono::steady_clock::time_point deadline);
  void accept_loop();
  // Answers the connection `fd` with 503 and closes it.
  void refuse(int fd);
  void serve(Connection& connection);

  HttpServerOptions options_;
  HttpHandler handler_;
  HeadHandler head_handler_;
  int listen_fd_ = -1;
  // Written once by stop() and never read; every poll watches its read end.
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connection_count_{0};
  std::mutex connections_mutex_;
  std::list<Connection> connections_;
  std::thread accept_thread_;
};

// "HOST:PORT", or "[HOST]:PORT" for an IPv6 literal: a host and port as they
// go into an http URL.
std::string authority(const std::string& host, std::uint16_t port);

// Returns a TCP port on `host` on which nobody listens (bound and closed
// again), for tests of a printer that does not answer; 0 when binding failed.
std::uint16_t unused_port(const std::string& host = "127.0.0.1");

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_HTTP_SERVER_H_
