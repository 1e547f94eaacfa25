// SlowLinkPrinter: one thread that accepts, reads the head, then reads the
// body in small slices on a timer, every wait watching the stop pipe and the
// end of the server's lifetime.
#include "slow_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace vandrel::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The body is read in a slice every this long.
constexpr milliseconds kSliceInterval{50};
// The receive buffer that the kernel is asked for (it doubles it): small, so
// that little of the body waits on this side of the link.
constexpr int kReceiveBuffer = 4096;

// The value of the head's Content-Length, or 0.
std::uint64_t content_length(std::string head) {
  for (char& c : head)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t at = head.find("\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoull(head.c_str() + at + 16, nullptr, 10);
}

}  // namespace

SlowLinkPrinter::SlowLinkPrinter(SlowLinkOptions options)
    : options_(std::move(options)), end_(Clock::now() + options_.lifetime) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("slow link: ") + std::strerror(errno));
  // Set before listening, so that accepted connections have it from their
  // first segment on.
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer,
               sizeof kReceiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 4) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
    const int error = errno;
    ::close(listen_fd_);
    throw std::runtime_error(std::string("slow link: ") + std::strerror(error));
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

SlowLinkPrinter::~SlowLinkPrinter() {
  const char stop = 's';
  static_cast<void>(::write(stop_pipe_[1], &stop, 1));
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string SlowLinkPrinter::address() const {
  return "127.0.0.1:" + std::to_string(port_);
}

bool SlowLinkPrinter::wait_readable(int fd, milliseconds duration) const {
  const auto until = std::min(Clock::now() + duration, end_);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(until - Clock::now());
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    const int ready =
        ::poll(fds, 2, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

bool SlowLinkPrinter::pause(milliseconds duration) const {
  const auto until = Clock::now() + duration;
  if (until > end_) return false;
  pollfd stop{stop_pipe_[0], POLLIN, 0};
  for (;;) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(until - Clock::now());
    if (left.count() <= 0) return true;
    const int ready = ::poll(&stop, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    return ready == 0;
  }
}

void SlowLinkPrinter::serve() {
  while (wait_readable(listen_fd_, options_.lifetime)) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve_connection(fd);
    ::close(fd);
  }
}

void SlowLinkPrinter::serve_connection(int fd) {
  std::string head;
  char buffer[65536];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (!wait_readable(fd, options_.lifetime)) return;
    // A byte at a time, so that nothing of the body is taken with the head.
    const ssize_t n = ::read(fd, buffer, 1);
    if (n <= 0) return;
    head.push_back(buffer[0]);
  }
  std::uint64_t left = content_length(head);
  if (left > 0 && !pause(options_.hold_before_body)) return;
  const std::size_t slice = std::max<std::size_t>(
      1, options_.bytes_per_second * kSliceInterval.count() / 1000);
  while (left > 0) {
    if (!wait_readable(fd, options_.lifetime)) return;
    const ssize_t n =
        ::read(fd, buffer,
               static_cast<std::size_t>(std::min<std::uint64_t>(left, slice)));
    if (n <= 0) return;
    left -= static_cast<std::uint64_t>(n);
    body_bytes_read_ += static_cast<std::uint64_t>(n);
    if (left > 0 && !pause(kSliceInterval)) return;
  }
  if (!pause(options_.reply_delay)) return;
  std::size_t sent = 0;
  while (sent < options_.reply.size()) {
    const ssize_t n = ::send(fd, options_.reply.data() + sent,
                             options_.reply.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace vandrel::testing
