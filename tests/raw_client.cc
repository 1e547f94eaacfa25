// RawClient: one blocking socket; reads wait in poll, so that a server that
// stays silent costs a test no more than its time-out.
#include "raw_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vandrel::testing {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

RawClient::RawClient(std::uint16_t port, const std::string& host) {
  sockaddr_storage address{};
  socklen_t length = sizeof(sockaddr_in);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  }
  // A host that is no address literal leaves the family 0, so socket fails, connect then fails on
  // descriptor -1, and connected_ stays false.
  fd_ = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0;
  connect_errno_ = connected_ ? 0 : errno;
}

RawClient::~RawClient() {
  if (fd_ >= 0) close(fd_);
}

// Only the sending side closes: the server reads end of file, while read_until can still collect
// its reply.
void RawClient::shutdown_writes() { shutdown(fd_, SHUT_WR); }

void RawClient::close_connection() {
  close(fd_);
  // Keeps the destructor from closing the number again, which another open may have taken by then.
  fd_ = -1;
}

void RawClient::reset_connection() {
  const linger abort_on_close = {1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close,
             sizeof abort_on_close);
  close_connection();
}

void RawClient::send_bytes(std::string_view bytes) {
  // With MSG_NOSIGNAL a connection already gone fails the test with EPIPE instead of killing the
  // process by SIGPIPE.
  ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

std::string RawClient::read_until(std::string_view ending,
                                  milliseconds timeout) {
  // One deadline for the whole call, so a server that trickles bytes cannot extend it.
  const auto deadline = Clock::now() + timeout;
  std::string received;
  // Tests all bytes so far, so an ending split over two reads is found; bytes arriving right
  // behind it hide it, and reading goes on.
  while (ending.empty() || !received.ends_with(ending)) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    pollfd readable = {fd_, POLLIN, 0};
    // Less than a millisecond left counts as 0 and stops here; a negative value would make poll
    // wait without limit.
    if (left.count() <= 0 ||
        poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      break;
    }
    char chunk[4096];
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == ECONNRESET) reset_ = true;
    if (got <= 0) break;
    received.append(chunk, static_cast<std::size_t>(got));
  }
  return received;
}

}  // namespace vandrel::testing
