// The vandrel program.
#include <cstdlib>

#include "run.h"

int main(int argc, char** argv) {
  const int status = vandrel::real_main(argc, argv);
#if defined(__SANITIZE_ADDRESS__)
  // The leak check of AddressSanitizer runs among the exit handlers.
  return status;
#else
  // Everything has been written out with write(2) by now. What the exit
  // handlers would do is free what the libraries loaded for the requests hold
  // (OpenSSL's tables): some 650,000 instructions that the system saves by
  // freeing the whole process at once.
  std::_Exit(status);
#endif
}
