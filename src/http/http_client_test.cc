// The header checks that run before a request is sent.
#include "http/http_client.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Runs tables of byte strings through the two predicates that decide whether a header value or
// name may be sent; no client is made for it.
TEST(HeaderValue, ValidBytes) {
  const std::string_view cases[] = {
      "",
      "key",
      "a b\tc",
      " leading and trailing ",
      "!~",
      "caf\xc3\xa9",
      std::string_view("\x80\xff", 2),
  };
  for (const std::string_view value : cases)
    EXPECT_TRUE(is_valid_header_value(value))
        << escape_controls(std::string(value));
}

TEST(HeaderValue, InvalidBytes) {
  // A control byte spoils the value wherever it stands: first, in the middle or, as in
  // `trailing\n`, last.
  const std::string_view cases[] = {
      "a\nb",
      "a\rb",
      "a\r\nx-injected: 1",
      std::string_view("a\0b", 3),
      "\x01",
      "\x1f",
      "\x7f",
      "trailing\n",
      "\x0b",
      "\x0c",
  };
  for (const std::string_view value : cases)
    EXPECT_FALSE(is_valid_header_value(value))
        << escape_controls(std::string(value));
}

TEST(HeaderName, Tokens) {
  const std::string_view valid[] = {"X-Api-Key", "content-type", "a",
                                    "!#$%&'*+-.^_`|~09AZaz"};
  for (const std::string_view name : valid)
    EXPECT_TRUE(is_valid_header_name(name)) << name;
  // One byte outside the token set is enough to refuse a name, and so is having no byte at all.
  // The bytes of `é` are refused here although a value may hold them.
  const std::string_view invalid[] = {"",    "a b",         "a:b", "a\nb",
                                      "(x)", "caf\xc3\xa9", "a/b"};
  for (const std::string_view name : invalid)
    EXPECT_FALSE(is_valid_header_name(name))
        << escape_controls(std::string(name));
}

}  // namespace
}  // namespace vandrel
