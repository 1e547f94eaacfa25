// Test support for the decoders' tests: a case of bytes in an encoding and the
// text they decode to, and the check that shows a failing case in hexadecimal.
#ifndef VANDREL_TESTS_DECODE_CASE_H_
#define VANDREL_TESTS_DECODE_CASE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "text/decode.h"

namespace vandrel {

struct DecodeCase {
  Encoding encoding;
  std::string bytes;
  std::string text;
};

// The bytes as hexadecimal pairs, for failure messages.
inline std::string hex(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned char>(c));
    text += pair;
  }
  return text;
}

inline void expect_decodes(const DecodeCase& c) {
  EXPECT_EQ(decode(c.bytes, c.encoding), c.text)
      << encoding_name(c.encoding) << ": " << hex(c.bytes);
}

}  // namespace vandrel

#endif  // VANDREL_TESTS_DECODE_CASE_H_
