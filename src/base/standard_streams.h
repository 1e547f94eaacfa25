// The three standard descriptors as the program relies on them: open, even
// when the program was started without one (`vandrel ... >&-`).
#ifndef VANDREL_BASE_STANDARD_STREAMS_H_
#define VANDREL_BASE_STANDARD_STREAMS_H_

namespace vandrel {

// Opens /dev/null, for reading only, on each of the descriptors 0, 1 and 2
// that is closed. Otherwise the next file or socket opened would take that
// number, and what the program prints would go into it: a write to standard
// output or error now fails (EBADF) instead, as it would on the closed
// descriptor. Does nothing more when /dev/null cannot be opened.
void reserve_standard_descriptors();

}  // namespace vandrel

#endif  // VANDREL_BASE_STANDARD_STREAMS_H_
