// HttpServer: one accept thread and one thread per connection. Every socket is
// non-blocking and every wait is a poll that also watches the stop pipe, which
// stop() writes once and nobody reads: from then on every poll wakes at once,
// so that stopping is bounded whatever a connection is doing.
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fnv1a.h"

namespace vandrel::testing {

struct HttpServer::Connection {
  int fd = -1;
  std::size_t index = 0;
  std::thread thread;
  std::atomic<bool> done{false};
};

namespace {

using Clock = std::chrono::steady_clock;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The comma-separated elements of a header value, trimmed; empty ones
// dropped.
std::vector<std::string_view> list_elements(std::string_view value) {
  std::vector<std::string_view> elements;
  while (!value.empty()) {
    const auto comma = value.find(',');
    const auto element = trim(value.substr(0, comma));
    if (!element.empty()) elements.push_back(element);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return elements;
}

bool is_token_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z') || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// The path of a request target: origin form "/a?b" gives "/a", absolute form
// "http://host:port/a?b" gives "/a" ("/" when it has no path), and the
// asterisk and authority forms give "".
std::string target_path(std::string_view target) {
  if (target.empty() || target == "*") return "";
  if (target.front() != '/') {
    const auto scheme_end = target.find("://");
    if (scheme_end == std::string_view::npos) return "";
    target.remove_prefix(scheme_end + 3);
    const auto path_start = target.find_first_of("/?#");
    if (path_start == std::string_view::npos || target[path_start] != '/')
      return "/";
    target.remove_prefix(path_start);
  }
  return std::string(target.substr(0, target.find_first_of("?#")));
}

// Accumulates a request body: its size and digest whole, its bytes up to a
// limit.
class BodySink {
 public:
  BodySink(HttpRequest& request, std::size_t keep_bytes)
      : request_(request), keep_bytes_(keep_bytes) {}
  ~BodySink() { request_.body_digest = hash_.hex(); }
  void add(std::string_view bytes) {
    hash_.update(bytes);
    request_.body_size += bytes.size();
    if (request_.body.size() < keep_bytes_) {
      request_.body.append(bytes.substr(0, keep_bytes_ - request_.body.size()));
    }
  }

 private:
  HttpRequest& request_;
  std::size_t keep_bytes_;
  Fnv1a64 hash_;
};

// How reading one request ended.
enum class ReadEnd {
  kRequest,   // complete, or cut short mid-body (HttpRequest::complete)
  kClosed,    // the client closed, or broke the connection, between or in
              // the head of requests
  kBad,       // not HTTP/1.x
  kTooLarge,  // a head or a chunk line past the limit
  kIdle,      // silent past the idle time-out
  kStopping,  // the server is stopping
};

// Reads requests from one connection through a buffer that keeps what the
// client sent beyond the current request.
class RequestReader {
 public:
  RequestReader(int fd, int stop_fd, const HttpServerOptions& options)
      : fd_(fd), stop_fd_(stop_fd), options_(options) {}

  ReadEnd read(HttpRequest& request) {
    // Empty lines before a request line are skipped, as HTTP/1.1 asks of a
    // server.
    std::string line;
    do {
      if (const auto end = read_line(line, /*at_start=*/true)) return *end;
    } while (line.empty());
    request.request_line = line;
    const auto first_space = line.find(' ');
    const auto last_space = line.rfind(' ');
    if (first_space == std::string::npos || first_space == last_space)
      return ReadEnd::kBad;
    request.method = line.substr(0, first_space);
    request.target = line.substr(first_space + 1, last_space - first_space - 1);
    request.version = line.substr(last_space + 1);
    if (!is_token(request.method) || request.target.empty() ||
        request.target.find(' ') != std::string::npos ||
        request.version.size() != 8 ||
        request.version.compare(0, 7, "HTTP/1.") != 0 ||
        request.version[7] < '0' || request.version[7] > '9') {
      return ReadEnd::kBad;
    }
    request.path = target_path(request.target);

    std::size_t head_bytes = line.size();
    for (;;) {
      if (const auto end = read_line(line, false)) return *end;
      if (line.empty()) break;
      head_bytes += line.size();
      if (head_bytes > options_.max_head_bytes) return ReadEnd::kTooLarge;
      // A line that begins with white space continues the one before
      // (obsolete folding), which HTTP/1.1 lets a server refuse.
      const auto colon = line.find(':');
      if (colon == std::string::npos || !is_token(line.substr(0, colon)))
        return ReadEnd::kBad;
      request.headers.push_back(
          {line.substr(0, colon),
           std::string(trim(std::string_view(line).substr(colon + 1)))});
    }
    return read_body(request);
  }

 private:
  ReadEnd read_body(HttpRequest& request) {
    BodySink sink(request, options_.keep_body_bytes);
    const auto codings = request.header_values("Transfer-Encoding");
    if (!codings.empty()) {
      const auto elements = list_elements(codings.back());
      if (elements.empty() || !equals_ignoring_case(elements.back(), "chunked"))
        return ReadEnd::kBad;
      request.chunked = true;
      return read_chunks(request, sink);
    }
    std::optional<std::uint64_t> length;
    for (const auto& value : request.header_values("Content-Length")) {
      for (const auto element : list_elements(value)) {
        std::uint64_t parsed = 0;
        if (element.size() > 18 ||
            !std::all_of(element.begin(), element.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
          return ReadEnd::kBad;
        }
        for (const char digit : element)
          parsed = parsed * 10 + static_cast<std::uint64_t>(digit - '0');
        if (length && *length != parsed) return ReadEnd::kBad;
        length = parsed;
      }
    }
    return read_exactly(request, length.value_or(0), sink);
  }

  ReadEnd read_chunks(HttpRequest& request, BodySink& sink) {
    std::string line;
    for (;;) {
      if (const auto end = read_line(line, false))
        return truncated(request, *end);
      const auto size_text =
          trim(std::string_view(line).substr(0, line.find(';')));
      std::uint64_t size = 0;
      if (size_text.empty() || size_text.size() > 15) return ReadEnd::kBad;
      for (const char digit : size_text) {
        const int value = hex_value(digit);
        if (value < 0) return ReadEnd::kBad;
        size = size * 16 + static_cast<std::uint64_t>(value);
      }
      if (size == 0) break;
      if (const auto end = read_exactly(request, size, sink);
          end != ReadEnd::kRequest || !request.complete)
        return end;
      if (const auto end = read_line(line, false))
        return truncated(request, *end);
      if (!line.empty()) return ReadEnd::kBad;
    }
    // The trailer section: read and dropped.
    do {
      if (const auto end = read_line(line, false))
        return truncated(request, *end);
    } while (!line.empty());
    request.received = Clock::now();
    return ReadEnd::kRequest;
  }

  // Moves `size` bytes of body into `sink`. A client that closes first leaves
  // the request incomplete.
  ReadEnd read_exactly(HttpRequest& request, std::uint64_t size,
                       BodySink& sink) {
    for (;;) {
      const auto take = static_cast<std::size_t>(
          std::min<std::uint64_t>(size, buffer_.size() - start_));
      sink.add(std::string_view(buffer_).substr(start_, take));
      start_ += take;
      size -= take;
      if (size == 0) break;
      if (const auto end = fill()) return truncated(request, *end);
    }
    request.received = Clock::now();
    return ReadEnd::kRequest;
  }

  // A request whose body the client cut short still goes to the handler.
  ReadEnd truncated(HttpRequest& request, ReadEnd end) {
    if (end != ReadEnd::kClosed) return end;
    request.complete = false;
    request.received = Clock::now();
    return ReadEnd::kRequest;
  }

  // Reads one line ending in LF and drops the LF and a CR before it; returns
  // nullopt when there is a line. `at_start` marks the first line of a request,
  // when a closed connection is no fault and the arrival time is taken.
  std::optional<ReadEnd> read_line(std::string& line, bool at_start) {
    for (;;) {
      if (at_start && start_ < buffer_.size() && !started_) {
        started_ = true;
        started_at_ = Clock::now();
      }
      const auto lf = buffer_.find('\n', start_);
      if (lf != std::string::npos) {
        const auto end = lf > start_ && buffer_[lf - 1] == '\r' ? lf - 1 : lf;
        line.assign(buffer_, start_, end - start_);
        start_ = lf + 1;
        return std::nullopt;
      }
      if (buffer_.size() - start_ > options_.max_head_bytes)
        return ReadEnd::kTooLarge;
      if (const auto end = fill()) return end;
    }
  }

  // Reads more bytes into the buffer; returns nullopt when some arrived.
  std::optional<ReadEnd> fill() {
    if (start_ > 0 && start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
    } else if (start_ > (std::size_t{1} << 16)) {
      buffer_.erase(0, start_);
      start_ = 0;
    }
    const int timeout = options_.idle_timeout.count() > 0
                            ? static_cast<int>(options_.idle_timeout.count())
                            : -1;
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      const int ready = poll(fds, 2, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return ReadEnd::kStopping;
      if (ready == 0) return ReadEnd::kIdle;
      char chunk[64 * 1024];
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return ReadEnd::kClosed;
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return std::nullopt;
    }
  }

 public:
  // When the first byte of the request being read arrived; clears the mark.
  Clock::time_point take_start() {
    started_ = false;
    return started_at_;
  }

 private:
  int fd_;
  int stop_fd_;
  const HttpServerOptions& options_;
  std::string buffer_;
  std::size_t start_ = 0;  // bytes before it are consumed
  bool started_ = false;
  Clock::time_point started_at_;
};

constexpr std::string_view kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: "
    "close\r\n\r\n";
constexpr std::string_view kHeadTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: "
    "0\r\nConnection: close\r\n\r\n";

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

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& h : headers)
    if (equals_ignoring_case(h.name, name)) return h.value;
  return std::nullopt;
}

std::vector<std::string> HttpRequest::header_values(
    std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& h : headers)
    if (equals_ignoring_case(h.name, name)) values.push_back(h.value);
  return values;
}

bool HttpRequest::wants_close() const {
  bool asks_close = false, asks_keep_alive = false;
  for (const auto& value : header_values("Connection")) {
    for (const auto option : list_elements(value)) {
      asks_close = asks_close || equals_ignoring_case(option, "close");
      asks_keep_alive =
          asks_keep_alive || equals_ignoring_case(option, "keep-alive");
    }
  }
  return asks_close || (version == "HTTP/1.0" && !asks_keep_alive);
}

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
  ::close(fd_);
  fd_ = -1;
}

void ReplyWriter::reset() {
  if (fd_ < 0) return;
  const linger abort_on_close = {1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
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
    HttpServerOptions options, HttpHandler handler) {
  sockaddr_storage address;
  socklen_t length = 0;
  if (!loopback_address(options.host, address, length))
    return tl::unexpected("not a loopback address: " + options.host);
  set_port(address, options.port);

  std::unique_ptr<HttpServer> server(
      new HttpServer(std::move(options), std::move(handler)));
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
  server->accept_thread_ =
      std::thread([raw = server.get()] { raw->accept_loop(); });
  return server;
}

HttpServer::HttpServer(HttpServerOptions options, HttpHandler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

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
  const bool v6 = options_.host.find(':') != std::string::npos;
  return (v6 ? "[" + options_.host + "]" : options_.host) + ":" +
         std::to_string(port_);
}

void HttpServer::stop() {
  if (stopping_.exchange(true) || stop_pipe_[1] < 0) return;
  const char byte = 's';
  // Nobody reads the pipe, so one byte keeps it readable for good.
  [[maybe_unused]] const auto written = ::write(stop_pipe_[1], &byte, 1);
}

void HttpServer::accept_loop() {
  const auto deadline = Clock::now() + options_.lifetime;
  for (;;) {
    int timeout = -1;
    if (options_.lifetime.count() > 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        stop();
        return;
      }
      timeout = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
    }
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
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
    Connection& connection = connections_.emplace_back();
    connection.fd = fd;
    connection.index = connection_count_.fetch_add(1);
    connection.thread = std::thread([this, &connection] {
      serve(connection);
      connection.done.store(true);
    });
  }
}

void HttpServer::serve(Connection& connection) {
  ReplyWriter writer(connection.fd, stop_pipe_[0]);
  RequestReader reader(connection.fd, stop_pipe_[0], options_);
  for (std::size_t index = 0; !writer.closed(); ++index) {
    HttpRequest request;
    request.connection_index = connection.index;
    request.index_on_connection = index;
    const ReadEnd end = reader.read(request);
    request.started = reader.take_start();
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

}  // namespace vandrel::testing
