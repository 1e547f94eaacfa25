// Fuzzes the decoder of the GET /api/printer reply: any text becomes an Info or
// a JsonError with a place in the text and a one-line report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "printer/records.h"

using vandrel::fuzzing::check;
using vandrel::fuzzing::is_valid_utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text = vandrel::fuzzing::as_text(data, size);
  const auto info = vandrel::parse_info(text);
  if (info) {
    // Escapes never make a UTF-8 reply text hold bytes that are not UTF-8.
    if (is_valid_utf8(text)) {
      check(is_valid_utf8(info->state.text), "the state text is UTF-8",
            info->state.text);
    }
    return 0;
  }
  vandrel::fuzzing::check_json_error(info.error());
  return 0;
}
