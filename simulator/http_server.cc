// HttpServer: one accept thread and one thread per connection. Every socket is
// non-blocking and every wait is a poll that also watches the stop pipe, which
// stop() writes once and nobody reads: from then on every poll wakes at once,
// so that stopping is bounded whatever a connection is doing.
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace vandrel::sim {

// The part of a connection that other threads may look at: whether its client
// has gone. The socket is polled under the mutex, and the connection's thread
// forgets it under the mutex before closing it, so that no other thread polls
// a descriptor that was closed or that a new connection got.
class ClientLink {
 public:
  explicit ClientLink(int fd) : fd_(fd) {}

  bool client_gone() {
    const std::lock_guard lock(mutex_);
    if (fd_ < 0) return true;
    // POLLRDHUP: the client's FIN arrived, even with body bytes still unread.
    pollfd watch = {fd_, POLLRDHUP, 0};
    return poll(&watch, 1, 0) > 0 &&
           (watch.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  }

  void forget() {
    const std::lock_guard lock(mutex_);
    fd_ = -1;
  }

 private:
  std::mutex mutex_;
  int fd_;
};

struct HttpServer::Connection {
  int fd = -1;
  std::size_t index = 0;
  std::thread thread;
  std::atomic<bool> done{false};
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: "
    "close\r\n\r\n";
constexpr std::string_view kHeadTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: "
    "0\r\nConnection: close\r\n\r\n";
// For a connection past the cap, or one whose thread cannot start.
constexpr std::string_view kNoRoom =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
    "Content-Length: 20\r\nConnection: close\r\n\r\nToo many connections";

// Fills `address` from a loopback literal; false for anything else.
bool loopback_address(const std::string& host, sockaddr_storage& address,
                      socklen_t& length) {
  address = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) return false;
    v4->sin_family = AF_INET;
    length = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1 &&
      IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
    v6->sin6_family = AF_INET6;
    length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// Fills `address` from the first address that `host` resolves to, literal or
// name; returns an error message when it resolves to none.
tl::expected<void, std::string> any_address(const std::string& host,
                                            sockaddr_storage& address,
                                            socklen_t& length) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int failure = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (failure != 0)
    return tl::unexpected("cannot resolve " + host + ": " +
                          gai_strerror(failure));
  address = {};
  std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  length = found->ai_addrlen;
  freeaddrinfo(found);
  return {};
}

void set_port(sockaddr_storage& address, std::uint16_t port) {
  if (address.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
  else
    reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
}

std::uint16_t bound_port(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 0;
  return ntohs(address.ss_family == AF_INET
                   ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                   : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
}

std::string os_error(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

bool ReplyWriter::write(std::string_view bytes) {
  while (fd_ >= 0) {
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, bytes.empty() ? 0 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return false;
    if (bytes.empty()) return true;
    if (fds[0].revents == 0) continue;
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return false;
}

bool ReplyWriter::pause(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd stop = {stop_fd_, POLLIN, 0};
    const int ready = poll(
        &stop, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0) return false;
    if (Clock::now() >= deadline) return true;
  }
}

void ReplyWriter::close() {
  if (fd_ < 0) return;
  shutdown(fd_, SHUT_WR);
  // Unread bytes in the receive buffer would turn the close into a reset and
  // could cost the client the end of the reply, so they are read away first.
  char scratch[4096];
  while (recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
  }
  close_socket();
}

void ReplyWriter::reset() {
  if (fd_ < 0) return;
  // A reset drops what is still queued for sending, so the bytes already
  // written are given a moment to leave first: the client is to see them and
  // then the reset.
  for (int waited_ms = 0; waited_ms < 200; ++waited_ms) {
    int queued = 0;
    if (ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued == 0) break;
    if (!pause(std::chrono::milliseconds(1))) break;
  }
  const linger abort_on_close = {1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
  close_socket();
}

void ReplyWriter::close_socket() {
  if (link_) link_->forget();
  ::close(fd_);
  fd_ = -1;
}

void ReplyWriter::hold() {
  while (fd_ >= 0) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) break;
    char scratch[4096];
    const ssize_t got = recv(fd_, scratch, sizeof scratch, 0);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
  }
  close();
}

tl::expected<std::unique_ptr<HttpServer>, std::string> HttpServer::start(
    HttpServerOptions options, HttpHandler handler, HeadHandler head_handler) {
  sockaddr_storage address;
  socklen_t length = 0;
  if (options.any_address) {
    if (auto resolved = any_address(options.host, address, length); !resolved)
      return tl::unexpected(std::move(resolved.error()));
  } else if (!loopback_address(options.host, address, length)) {
    return tl::unexpected("not a loopback address: " + options.host);
  }
  set_port(address, options.port);

  std::unique_ptr<HttpServer> server(new HttpServer(
      std::move(options), std::move(handler), std::move(head_handler)));
  server->listen_fd_ =
      socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (server->listen_fd_ < 0) return tl::unexpected(os_error("socket"));
  const int on = 1;
  setsockopt(server->listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(server->listen_fd_, reinterpret_cast<sockaddr*>(&address), length) !=
      0)
    return tl::unexpected(os_error("bind"));
  if (listen(server->listen_fd_, 64) != 0)
    return tl::unexpected(os_error("listen"));
  server->port_ = bound_port(server->listen_fd_);
  if (pipe2(server->stop_pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    return tl::unexpected(os_error("pipe"));
  try {
    server->accept_thread_ =
        std::thread([raw = server.get()] { raw->accept_loop(); });
  } catch (const std::system_error& error) {
    return tl::unexpected(std::string("cannot start a thread: ") +
                          error.what());
  }
  return server;
}

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler,
                       HeadHandler head_handler)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      head_handler_(std::move(head_handler)) {}

HttpServer::~HttpServer() {
  stop();
  if (accept_thread_.joinable()) accept_thread_.join();
  // The accept thread is gone, so the list no longer grows.
  for (auto& connection : connections_) connection.thread.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (const int fd : stop_pipe_)
    if (fd >= 0) ::close(fd);
}

std::string HttpServer::address() const {
  return authority(options_.host, port_);
}

void HttpServer::stop() {
  if (stopping_.exchange(true) || stop_pipe_[1] < 0) return;
  const char byte = 's';
  // Nobody reads the pipe, so one byte keeps it readable for good.
  [[maybe_unused]] const auto written = ::write(stop_pipe_[1], &byte, 1);
}

bool HttpServer::wait_for_client(Clock::time_point deadline) {
  for (;;) {
    int timeout = -1;
    if (options_.lifetime.count() > 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
    }
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

void HttpServer::accept_loop() {
  const auto deadline = Clock::now() + options_.lifetime;
  while (wait_for_client(deadline)) {
    const int fd =
        accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Replies go out in several writes (head, chunks, drips); without this
    // each small write after the first waits for the client's delayed ACK.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    const std::lock_guard lock(connections_mutex_);
    // Threads of connections that ended are joined here, so that a long-lived
    // server does not collect them.
    connections_.remove_if([](Connection& c) {
      if (!c.done.load()) return false;
      c.thread.join();
      return true;
    });
    if (options_.max_connections > 0 &&
        connections_.size() >= options_.max_connections) {
      refuse(fd);
      continue;
    }
    Connection& connection = connections_.emplace_back();
    connection.fd = fd;
    connection.index = connection_count_.fetch_add(1);
    std::function<void()> body = [this, &connection] {
      serve(connection);
      connection.done.store(true);
    };
    try {
      connection.thread = options_.start_thread
                              ? options_.start_thread(std::move(body))
                              : std::thread(std::move(body));
    } catch (const std::system_error&) {
      // Under a process limit: this one connection is refused, and the
      // server goes on with the others, which free threads as they end.
      connections_.pop_back();
      refuse(fd);
    }
  }
  // The listener goes before the connections do, so that a client of a
  // server that stopped by itself is refused, not left in the backlog.
  ::close(listen_fd_);
  listen_fd_ = -1;
  stop();
}

void HttpServer::refuse(int fd) {
  ReplyWriter refusal(fd, stop_pipe_[0], nullptr);
  refusal.write(kNoRoom);
  refusal.close();
}

void HttpServer::serve(Connection& connection) {
  const auto link = std::make_shared<ClientLink>(connection.fd);
  ReplyWriter writer(connection.fd, stop_pipe_[0], link);
  RequestReader reader(
      connection.fd, stop_pipe_[0],
      {options_.keep_body_bytes, options_.max_head_bytes, options_.idle_timeout,
       options_.body_stall_timeout, options_.body_stall_bytes});
  for (std::size_t index = 0; !writer.closed(); ++index) {
    ReceivedRequest request;
    request.connection_index = connection.index;
    request.index_on_connection = index;
    request.client_gone = [link] { return link->client_gone(); };
    // Released at the end of this iteration, however the request ended.
    std::shared_ptr<void> request_scope;
    bool answered = false;
    const ReadEnd end =
        reader.read(request, [&](const ReceivedRequest& head) -> BodyConsumer {
          if (!head_handler_) return {};
          HeadDecision decision = head_handler_(head);
          request_scope = std::move(decision.scope);
          if (!decision.reply_now) return std::move(decision.body);
          // The client may go on sending the body after this reply; it is
          // read to its end before the close, which would otherwise reset
          // the connection and could cost the client the reply.
          writer.write(*decision.reply_now);
          answered = true;
          return [](std::string_view) {};
        });
    if (answered) {
      writer.close();
      break;
    }
    switch (end) {
      case ReadEnd::kRequest:
        handler_(request, writer);
        if (!request.complete) writer.close();
        break;
      case ReadEnd::kBad:
        writer.write(kBadRequest);
        writer.close();
        break;
      case ReadEnd::kTooLarge:
        writer.write(kHeadTooLarge);
        writer.close();
        break;
      case ReadEnd::kIdle:
      case ReadEnd::kStalled:
        writer.write(options_.idle_reply);
        writer.close();
        break;
      case ReadEnd::kClosed:
      case ReadEnd::kStopping:
        writer.close();
        break;
    }
  }
}

std::string authority(const std::string& host, std::uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::uint16_t unused_port(const std::string& host) {
  sockaddr_storage address;
  socklen_t length = 0;
  if (!loopback_address(host, address, length)) return 0;
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
    port = bound_port(fd);
  ::close(fd);
  return port;
}

}  // namespace vandrel::sim
