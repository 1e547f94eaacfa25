// Preloaded into vandrel by the tests to stand for a machine without a
// network, without a packet leaving it: no host name resolves (only address
// literals do, which needs no name server; no_names.cc, built in), and no
// address can be reached.
#include <errno.h>
#include <sys/socket.h>

extern "C" int connect(int, const sockaddr*, socklen_t) {
  errno = ENETUNREACH;
  return -1;
}
