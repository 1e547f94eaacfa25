// Property checks shared by the fuzz targets. A property that does not hold
// aborts the process, which libFuzzer reports as a crash and saves the input
// of.
#ifndef VANDREL_FUZZ_FUZZ_CHECK_H_
#define VANDREL_FUZZ_FUZZ_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/escape.h"

namespace vandrel::fuzzing {

// The input as the parsers take it.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Does nothing when `holds`; otherwise writes the property and `detail`
// (control characters escaped) to standard error and aborts.
inline void check(bool holds, const char* property,
                  std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  if (!detail.empty()) {
    std::fprintf(stderr, "  %s\n",
                 escape_controls(std::string(detail)).c_str());
  }
  std::abort();
}

// True when `bytes` is well-formed UTF-8 (RFC 3629): no overlong form, no
// surrogate, nothing beyond U+10FFFF, no truncated sequence.
inline bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // bounds of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
    } else {
      return false;
    }
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// Checks that `error` carries a description of its own and that its report is
// a single line once control characters are escaped, as the entry point
// writes it.
inline void check_report_line(const Error& error) {
  std::string carried;
  if (const auto* file = error.file_failure()) carried = file->to_string();
  if (const auto* toml = error.toml_failure()) carried = toml->message;
  if (const auto* http = error.http_failure()) carried = http->cause;
  if (const auto* json = error.json_failure()) carried = json->message;
  check(!carried.empty(), "an error carries a non-empty description");
  const std::string line = escape_controls(error.to_string());
  check(line.find_first_of("\r\n") == std::string::npos,
        "an error description is one line after escaping", line);
}

// Checks that a reply decoder's `error` is a JsonError with a place in the
// text (line and column from 1) and a one-line report.
inline void check_json_error(const Error& error) {
  check(error.kind() == Error::Kind::kJson, "a reply fails with JsonError",
        error.to_string());
  check(error.json_failure()->line >= 1 && error.json_failure()->column >= 1,
        "line and column count from 1", error.to_string());
  check_report_line(error);
}

}  // namespace vandrel::fuzzing

#endif  // VANDREL_FUZZ_FUZZ_CHECK_H_
