// How a JSON number in a reply becomes a float: read exactly as a 64-bit
// integer or a double, then rounded once to the nearest float.
#ifndef VANDREL_PRINTER_JSON_NUMBER_H_
#define VANDREL_PRINTER_JSON_NUMBER_H_

#include <optional>
#include <string_view>

namespace vandrel {

// Returns the float nearest to `number`, the text of a valid JSON number: read
// as a 64-bit integer when it is one and fits, else as a double. Beyond the
// float range that is an infinity, below the double range a zero of the
// number's sign. Returns nullopt when the number lies beyond the range of
// double.
std::optional<float> json_number_to_float(std::string_view number);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_JSON_NUMBER_H_
