// The vandrel program.
#include <cstdlib>

#include "run.h"

// AddressSanitizer (GCC says so one way, Clang another) checks for leaks among
// the exit handlers.
#if defined(__SANITIZE_ADDRESS__)
#define VANDREL_CHECKS_LEAKS_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANDREL_CHECKS_LEAKS_AT_EXIT 1
#endif
#endif

int main(int argc, char** argv) {
  const int status = vandrel::real_main(argc, argv);
#ifdef VANDREL_CHECKS_LEAKS_AT_EXIT
  return status;
#else
  // Everything has been written out with write(2) by now. What the exit
  // handlers would do is free what libcurl and OpenSSL set up for the
  // requests (OpenSSL's tables), which the system does at no cost by freeing
  // the whole process at once (bench/results.md counts what it saves).
  std::_Exit(status);
#endif
}
