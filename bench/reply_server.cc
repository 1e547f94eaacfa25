// The benchmark's printer stand-in: a fixed-reply HTTP/1.1 server on
// 127.0.0.1 that answers the two status GETs with compact JSON in chunked
// form, takes uploads by PUT and keeps every connection alive. It also
// measures itself, so that the benchmark can show that it is not the
// bottleneck, and records the request heads, so that the benchmark can show
// that vandrel and curl send the same headers.
//
//   vandrel_bench_server serve [IDLE_SECONDS]
//       Listens on a port that the kernel picks and writes "port N" on
//       standard output. Ends after IDLE_SECONDS (default 600) without a
//       new connection, or on SIGTERM.
//   vandrel_bench_server probe PORT UPLOAD_BYTES
//       The server's own floor: the two GETs over one connection and a PUT
//       of UPLOAD_BYTES from memory, as fast as a raw socket client can.
//
// Besides the printer's paths the server answers GET /bench/stats (counters
// and CPU time since the last such request) and GET /bench/heads (the heads of
// the printer requests since the last such request).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "printer_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

// The threads that wait in accept(), each serving one connection at a time.
constexpr int kWorkers = 8;

// What a printer of the kind answers, with its usual members; the tool reads
// only a few of them.
constexpr std::string_view kStorageJson =
    R"({"storage_list":[{"path":"/usb/","name":"usb","type":"USB",)"
    R"("read_only":false,"free_space":15485407232,"total_space":15992881152,)"
    R"("available":true},{"path":"/local/","name":"Internal","type":"LOCAL",)"
    R"("read_only":false,"free_space":0,"total_space":0,"available":false},)"
    R"({"path":"/sdcard/","name":"SD Card","type":"SDCARD","read_only":true,)"
    R"("available":false}]})";

// A chunked reply holding `body` as one chunk, as the printer sends its JSON.
std::string chunked_reply(std::string_view status, std::string_view body) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx", body.size());
  std::string reply = "HTTP/1.1 ";
  reply += status;
  reply +=
      "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
      "Connection: keep-alive\r\n\r\n";
  reply += size;
  reply += "\r\n";
  reply += body;
  reply += "\r\n0\r\n\r\n";
  return reply;
}

std::string fixed_reply(std::string_view status, std::string_view body) {
  std::string reply = "HTTP/1.1 ";
  reply += status;
  reply += "\r\nContent-Type: text/plain\r\nContent-Length: ";
  reply += std::to_string(body.size());
  reply += "\r\nConnection: keep-alive\r\n\r\n";
  reply += body;
  return reply;
}

// Counters since the last GET /bench/stats.
struct Stats {
  std::atomic<std::uint64_t> gets{0};
  std::atomic<std::uint64_t> puts{0};
  std::atomic<std::uint64_t> connections{0};
  std::atomic<std::uint64_t> body_bytes{0};
  // From a complete request head to the reply written, for the GETs.
  std::atomic<std::uint64_t> get_handling_ns{0};
  // From the PUT's head to its reply written, the body's arrival included.
  std::atomic<std::uint64_t> put_handling_ns{0};
};

Stats stats;
std::mutex heads_mutex;
std::string heads;  // guarded by heads_mutex

std::uint64_t elapsed_ns(Clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since)
          .count());
}

std::uint64_t cpu_us() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto us = [](const timeval& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000 +
           static_cast<std::uint64_t>(t.tv_usec);
  };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

std::uint64_t stats_cpu_base_us = 0;  // guarded by heads_mutex

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The value of header `name` (lower case) in `head`, or empty.
std::string_view header_value(std::string_view head, std::string_view name) {
  std::size_t line_start = head.find("\r\n");
  while (line_start != std::string_view::npos) {
    line_start += 2;
    const std::size_t line_end = head.find("\r\n", line_start);
    const std::string_view line = head.substr(
        line_start, line_end == std::string_view::npos ? std::string_view::npos
                                                       : line_end - line_start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        vandrel::equals_ignoring_ascii_case(line.substr(0, colon), name)) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      return value;
    }
    line_start = line_end;
  }
  return {};
}

std::string stats_text() {
  std::lock_guard lock(heads_mutex);
  const std::uint64_t cpu = cpu_us();
  std::string text;
  const auto line = [&text](const char* name, std::uint64_t value) {
    text += name;
    text += ' ';
    text += std::to_string(value);
    text += '\n';
  };
  line("connections", stats.connections.exchange(0));
  line("gets", stats.gets.exchange(0));
  line("puts", stats.puts.exchange(0));
  line("body_bytes", stats.body_bytes.exchange(0));
  line("get_handling_ns", stats.get_handling_ns.exchange(0));
  line("put_handling_ns", stats.put_handling_ns.exchange(0));
  line("cpu_us", cpu - stats_cpu_base_us);
  stats_cpu_base_us = cpu;
  return text;
}

// Answers the requests of one connection until the client closes it or a
// request asks for the end.
void serve_requests(int fd, std::vector<char>& buffer) {
  static const std::string printer_reply =
      chunked_reply("200 OK", vandrel::testing::kPrintingStatus);
  static const std::string storage_reply =
      chunked_reply("200 OK", kStorageJson);
  static const std::string created_reply = fixed_reply("201 Created", "");
  static const std::string not_found_reply =
      fixed_reply("404 Not Found", "not found\n");

  std::size_t filled = 0;
  for (;;) {
    // Read up to the end of a head.
    std::size_t head_end = std::string_view::npos;
    while (
        (head_end = std::string_view(buffer.data(), filled).find("\r\n\r\n")) ==
        std::string_view::npos) {
      if (filled == buffer.size()) return;
      const ssize_t got =
          ::recv(fd, buffer.data() + filled, buffer.size() - filled, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      filled += static_cast<std::size_t>(got);
    }
    const auto started = Clock::now();
    const std::string head(buffer.data(), head_end + 4);
    std::size_t consumed = head_end + 4;
    const std::string_view request_line(head.data(), head.find("\r\n"));
    const std::size_t space = request_line.find(' ');
    const std::string_view method = request_line.substr(0, space);
    const std::string_view target = request_line.substr(
        space + 1, request_line.find(' ', space + 1) - space - 1);

    const std::string_view length_text = header_value(head, "content-length");
    std::uint64_t body_length =
        std::strtoull(std::string(length_text).c_str(), nullptr, 10);
    if (header_value(head, "expect") == "100-continue")
      send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    const bool is_bench = target.starts_with("/bench/");
    if (!is_bench) {
      std::lock_guard lock(heads_mutex);
      heads += head;
    }

    // Read the body and throw it away, from the buffer first. MSG_TRUNC has
    // the kernel drop TCP data without copying it out, so that receiving
    // costs the server less than sending costs the client.
    const std::uint64_t from_buffer =
        std::min<std::uint64_t>(body_length, filled - consumed);
    consumed += from_buffer;
    std::uint64_t left = body_length - from_buffer;
    while (left > 0) {
      const ssize_t got =
          ::recv(fd, buffer.data(),
                 std::min<std::uint64_t>(left, buffer.size()), MSG_TRUNC);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      left -= static_cast<std::uint64_t>(got);
    }
    if (consumed < filled && left == 0) {
      std::memmove(buffer.data(), buffer.data() + consumed, filled - consumed);
      filled -= consumed;
    } else {
      filled = 0;
    }
    stats.body_bytes.fetch_add(body_length);

    bool ok = true;
    if (method == "GET" && target == "/api/printer") {
      ok = send_all(fd, printer_reply);
      stats.gets.fetch_add(1);
      stats.get_handling_ns.fetch_add(elapsed_ns(started));
    } else if (method == "GET" && target == "/api/v1/storage") {
      ok = send_all(fd, storage_reply);
      stats.gets.fetch_add(1);
      stats.get_handling_ns.fetch_add(elapsed_ns(started));
    } else if (method == "PUT" && target.starts_with("/api/v1/files/usb/")) {
      ok = send_all(fd, created_reply);
      stats.puts.fetch_add(1);
      stats.put_handling_ns.fetch_add(elapsed_ns(started));
    } else if (method == "GET" && target == "/bench/stats") {
      ok = send_all(fd, fixed_reply("200 OK", stats_text()));
    } else if (method == "GET" && target == "/bench/heads") {
      std::string text;
      {
        std::lock_guard lock(heads_mutex);
        text.swap(heads);
      }
      ok = send_all(fd, fixed_reply("200 OK", text));
    } else {
      ok = send_all(fd, not_found_reply);
    }
    if (!ok || header_value(head, "connection") == "close") return;
  }
}

std::atomic<std::int64_t> last_connection_s{0};

std::int64_t now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             Clock::now().time_since_epoch())
      .count();
}

// One of the workers that wait in accept(): started before the first client
// comes, so that no thread is created on a client's time, each with its
// buffer already touched.
void serve_connections(int listener) {
  std::vector<char> buffer(std::size_t{1} << 20, '\0');
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    last_connection_s.store(now_s());
    stats.connections.fetch_add(1);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    serve_requests(fd, buffer);
    ::close(fd);
  }
}

int serve(int idle_seconds) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
          0 ||
      ::listen(listener, 128) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) !=
          0) {
    std::perror("vandrel_bench_server: listen");
    return 1;
  }
  std::printf("port %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  stats_cpu_base_us = cpu_us();

  // The benchmark has one client at a time; the others serve the stats
  // requests and a client that still holds its connection open.
  last_connection_s.store(now_s());
  for (int i = 0; i < kWorkers; ++i)
    std::thread(serve_connections, listener).detach();
  // Returning from main ends the workers too.
  while (now_s() - last_connection_s.load() < idle_seconds)
    std::this_thread::sleep_for(std::chrono::seconds(1));
  return 0;
}

// A raw client for the probe: one connection, requests written whole, replies
// read to their known end.
class ProbeClient {
 public:
  explicit ProbeClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
        0) {
      std::perror("vandrel_bench_server: connect");
      std::exit(1);
    }
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~ProbeClient() { ::close(fd_); }
  ProbeClient(const ProbeClient&) = delete;
  ProbeClient& operator=(const ProbeClient&) = delete;

  // Sends `head` and `body`, then reads one reply: chunked up to its last
  // chunk, or a head with "Content-Length: 0".
  void exchange(std::string_view head, std::string_view body = {}) {
    if (!send_all(fd_, head) || !send_all(fd_, body)) fail("send");
    std::string reply;
    char chunk[4096];
    while (!reply.ends_with("\r\n0\r\n\r\n") &&
           !(reply.find("Content-Length: 0\r\n") != std::string::npos &&
             reply.ends_with("\r\n\r\n"))) {
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) fail("recv");
      reply.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  [[noreturn]] static void fail(const char* what) {
    std::perror(what);
    std::exit(1);
  }
  int fd_ = -1;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int probe(int port, std::size_t upload_bytes) {
  ProbeClient client(port);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string printer =
      "GET /api/printer HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n";
  const std::string storage =
      "GET /api/v1/storage HTTP/1.1\r\n" + host + "Accept: */*\r\n\r\n";
  std::vector<double> pair_us;
  for (int i = 0; i < 500; ++i) {
    const auto started = Clock::now();
    client.exchange(printer);
    client.exchange(storage);
    pair_us.push_back(static_cast<double>(elapsed_ns(started)) / 1e3);
  }

  const std::string body(upload_bytes, 'G');
  const std::string put =
      "PUT /api/v1/files/usb/probe.bgcode HTTP/1.1\r\n" + host +
      "Content-Length: " + std::to_string(upload_bytes) + "\r\n\r\n";
  std::vector<double> put_ms;
  for (int i = 0; i < 5; ++i) {
    const auto started = Clock::now();
    client.exchange(put, body);
    put_ms.push_back(static_cast<double>(elapsed_ns(started)) / 1e6);
  }
  std::printf("info_pair_us %.1f\nput_ms %.2f\n", median(pair_us),
              median(put_ms));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc <= 3)
    return serve(argc == 3 ? std::atoi(argv[2]) : 600);
  if (mode == "probe" && argc == 4)
    return probe(std::atoi(argv[2]),
                 static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10)));
  std::fprintf(stderr,
               "usage: vandrel_bench_server serve [IDLE_SECONDS]\n"
               "       vandrel_bench_server probe PORT UPLOAD_BYTES\n");
  return 2;
}
