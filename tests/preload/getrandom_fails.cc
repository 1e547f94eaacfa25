// Preloaded into vandrel by the tests to stand for a system whose random source
// fails.
#include <errno.h>
#include <sys/types.h>

extern "C" ssize_t getrandom(void*, size_t, unsigned int) {
  errno = ENOSYS;
  return -1;
}
