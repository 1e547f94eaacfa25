// The header checks that run before a request is sent, and the order of the
// header lines.
#include "http/header_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/escape.h"

namespace vandrel {
namespace {

// Pins down what may go out in a request head and how it is laid out for curl. Tables of byte
// strings run through the value and name predicates, header_fault is then checked as the
// combination of the two, and header_lines is compared as a whole vector, so that order, letter
// case and repeated lines all count. The tests share no state and send nothing.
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
  // 0x1f and 0x7f are the edges of the refused ranges, next to the space and the tilde that pass
  // above. The NUL case needs its length of 3: a view made from the literal alone would stop after
  // `a` and be valid.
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
  // The last name holds every punctuation mark that a token allows, and both ends of the digit and
  // letter ranges.
  const std::string_view valid[] = {"X-Api-Key", "content-type", "a",
                                    "!#$%&'*+-.^_`|~09AZaz"};
  for (const std::string_view name : valid)
    EXPECT_TRUE(is_valid_header_name(name)) << name;
  const std::string_view invalid[] = {"",    "a b",         "a:b", "a\nb",
                                      "(x)", "caf\xc3\xa9", "a/b"};
  for (const std::string_view name : invalid)
    EXPECT_FALSE(is_valid_header_name(name))
        << escape_controls(std::string(name));
}

TEST(HeaderLines, InTheOrderTheyGoOut) {
  const Url url = *parse_url("http://printer:8080/a");
  const MemoryBytes five("12345");
  // An empty body is still a body: its pointer is set, so "content-length: 0" goes out, where a
  // null pointer gives no length line. Hop keeps only the pointer, so both bodies must outlive the
  // table.
  const MemoryBytes none("");
  const struct {
    Hop hop;
    std::vector<std::string> lines;
  } cases[] = {
      {{HttpMethod::kGet, url, {{"X-Api-Key", "k"}}, std::nullopt, nullptr},
       {"Host:", "host: printer:8080", "accept: */*", "x-api-key: k",
        "Expect:", "Proxy-Connection:"}},
      // The caller's Content-Length keeps its place with the true size.
      {{HttpMethod::kPut,
        url,
        {{"Content-Type", "a/b"}, {"Content-Length", "99"}, {"Empty", " "}},
        "Basic dTpw",
        &five},
       {"Host:", "host: printer:8080", "accept: */*",
        "authorization: Basic dTpw", "content-type: a/b", "content-length: 5",
        "empty;", "Expect:", "Proxy-Connection:"}},
      // Without one, the length follows the caller's headers; without a body
      // there is none at all.
      {{HttpMethod::kPut, url, {{"A", "1"}}, std::nullopt, &none},
       {"Host:", "host: printer:8080", "accept: */*", "a: 1",
        "content-length: 0", "Expect:", "Proxy-Connection:"}},
      {{HttpMethod::kGet,
        url,
        {{"content-length", "3"}},
        std::nullopt,
        nullptr},
       {"Host:", "host: printer:8080", "accept: */*",
        "Expect:", "Proxy-Connection:"}},
  };
  for (const auto& c : cases) EXPECT_EQ(header_lines(c.hop), c.lines);
}

TEST(HeaderFault, NamesTheFirstBadHeader) {
  EXPECT_EQ(header_fault({{"A", "1"}, {"B", "2"}}), std::nullopt);
  // `D` is bad as well, but the loop returns at `B C`.
  EXPECT_EQ(header_fault({{"A", "1"}, {"B C", "2"}, {"D", "\n"}}),
            "invalid header name `B C`");
  EXPECT_EQ(header_fault({{"X-Api-Key", "a\nb"}}),
            "the value of header `X-Api-Key` holds the byte 0x0a, which a "
            "header value cannot hold");
  // The name is escaped in the message, so its line feed shows as a backslash and an `n`.
  EXPECT_EQ(header_fault({{"a\nb", "x"}}), "invalid header name `a\\nb`");
}

}  // namespace
}  // namespace vandrel
