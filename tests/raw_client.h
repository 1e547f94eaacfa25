// A blocking TCP client of a loopback server that sends bytes as given and
// reads the reply bytes as they arrive, for tests of the servers themselves.
#ifndef VANDREL_TESTS_RAW_CLIENT_H_
#define VANDREL_TESTS_RAW_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vandrel::testing {

class RawClient {
 public:
  // Connects to `host` (an address literal) and `port`; connected() says
  // whether that worked.
  explicit RawClient(std::uint16_t port, const std::string& host = "127.0.0.1");
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient();

  bool connected() const { return connected_; }
  int connect_errno() const { return connect_errno_; }
  // True once a read saw the connection reset.
  bool reset() const { return reset_; }

  void shutdown_writes();
  // Closes the connection (FIN) as a client that gives up does.
  void close_connection();
  // Resets the connection (RST, by SO_LINGER 0) as a client that crashes
  // or is killed with unread data does.
  void reset_connection();
  // Sends all of `bytes`; the test fails when they cannot be sent.
  void send_bytes(std::string_view bytes);

  // Reads until the received bytes end in `ending` (empty: until the server
  // closes or resets), for at most `timeout`.
  std::string read_until(
      std::string_view ending = "",
      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

 private:
  int fd_ = -1;
  bool connected_ = false;
  int connect_errno_ = 0;
  bool reset_ = false;
};

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_RAW_CLIENT_H_
