// The temperature format of the status report: the shortest digits that read
// back as the same 32-bit float, positional, never an exponent.
#ifndef VANDREL_COMMANDS_NUMBER_FORMAT_H_
#define VANDREL_COMMANDS_NUMBER_FORMAT_H_

#include <string>

namespace vandrel {

// Returns e.g. "215.5", "60", "-0", "inf", "100000000000000000000" for 1e20.
std::string format_float(float value);

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_NUMBER_FORMAT_H_
