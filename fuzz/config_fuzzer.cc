// Fuzzes the configuration decoder: any bytes become a Config or an Error of
// kind FileError (exactly when the bytes are not UTF-8) or TomlError, whose
// report is one line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config.h"
#include "fuzz_check.h"

using vandrel::Error;
using vandrel::fuzzing::check;
using vandrel::fuzzing::is_valid_utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes = vandrel::fuzzing::as_text(data, size);
  const bool utf8 = is_valid_utf8(bytes);
  const auto config = vandrel::decode_config(bytes);
  if (config) {
    check(utf8, "only UTF-8 content decodes");
    const vandrel::Printer& printer = config->printer;
    check(is_valid_utf8(printer.model) && is_valid_utf8(printer.api_key) &&
              is_valid_utf8(printer.ip_addr),
          "the decoded texts are UTF-8");
    return 0;
  }
  const Error& error = config.error();
  check(
      error.kind() == Error::Kind::kFile || error.kind() == Error::Kind::kToml,
      "a configuration fails with FileError or TomlError", error.to_string());
  check((error.kind() == Error::Kind::kFile) == !utf8,
        "FileError exactly for content that is not UTF-8", error.to_string());
  vandrel::fuzzing::check_report_line(error);
  return 0;
}
