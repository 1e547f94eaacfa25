// Placeholder until the format lands.
#include "printer/number_format.h"

namespace vandrel {

std::string format_float(float value) { return std::to_string(value); }

}  // namespace vandrel
