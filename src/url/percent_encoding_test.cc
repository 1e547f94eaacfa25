// Percent-encoding by each set, and percent-decoding.
#include "url/percent_encoding.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vandrel {
namespace {

using namespace std::string_view_literals;

// The rows also hold characters that their set must leave alone: the fragment set encodes "`" but
// not "'", and the special query set does the reverse.
TEST(PercentEncodeTest, EachSetEncodesItsOwnBytes) {
  const struct {
    PercentEncodeSet set;
    std::string_view in;
    std::string_view out;
  } cases[] = {
      // Controls, space and bytes above 0x7F are in every set.
      {PercentEncodeSet::kFragment, "a b\x01\x7F\xC3\xA9", "a%20b%01%7F%C3%A9"},
      {PercentEncodeSet::kFragment, "\"<>`#?'{}", "%22%3C%3E%60#?'{}"},
      {PercentEncodeSet::kSpecialQuery, "\"<>#'`?{}", "%22%3C%3E%23%27`?{}"},
      {PercentEncodeSet::kPath,
       "\"<>#?^`{}'/:", "%22%3C%3E%23%3F%5E%60%7B%7D'/:"},
      {PercentEncodeSet::kUserinfo, "/:;=@[\\]|a-._~!$&()*+,",
       "%2F%3A%3B%3D%40%5B%5C%5D%7Ca-._~!$&()*+,"},
  };
  for (const auto& c : cases) {
    // Starting from a non-empty string shows that the function appends and keeps what is already
    // there.
    std::string out = "x";
    append_percent_encoded(c.in, c.set, out);
    EXPECT_EQ(out, "x" + std::string(c.out)) << c.in;
  }
}

// An escape that is cut short or has a non-hex digit stays as written, and decoding goes on after
// its "%". The expected NUL byte needs the sv suffix, since a view built from a plain literal
// would stop at the NUL and be empty.
TEST(PercentDecodeTest, LeavesBrokenEscapesAlone) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"%25%s%1G", "%%s%1G"},
      {"\u203d%25%2E", "\u203d%."},
      {"%41%7a", "Az"},
      {"%C3%A9", "\xC3\xA9"},
      {"%00", "\0"sv},
      {"%", "%"},
      {"a%2", "a%2"},
      {"%zz%", "%zz%"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vandrel
