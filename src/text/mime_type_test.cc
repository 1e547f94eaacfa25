/*
 * Checks parse_mime_type on literal header values, from the raw bytes to the MimeType it returns.
 * One test covers trimming and lower-casing, a table follows the charset parameter through
 * well-formed and malformed inputs, and the last compares the whole parameter list. The tests
 * share no state.
 */
#include "text/mime_type.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Whitespace goes in three places: around the whole input, before the ';' at the end of the
// subtype, and after the ';' before the name. Only the value keeps its case.
TEST(MimeTypeTest, TypeAndSubtypeInLowerCase) {
  const auto mime_type = parse_mime_type(" \tText/HTML ; Charset=UTF-8\r\n");
  ASSERT_TRUE(mime_type.has_value());
  EXPECT_EQ(mime_type->type, "text");
  EXPECT_EQ(mime_type->subtype, "html");
  // Must stop the test on failure, since the next lines index element 0.
  ASSERT_EQ(mime_type->parameters.size(), 1u);
  EXPECT_EQ(mime_type->parameters[0].first, "charset");
  EXPECT_EQ(mime_type->parameters[0].second, "UTF-8");
}

TEST(MimeTypeTest, CharsetParameter) {
  const struct {
    std::string_view input;
    // An empty string differs from nullptr: the parameter is present with an empty value, as
    // charset="" gives.
    const char* charset;  // nullptr: no charset parameter
  } cases[] = {
      {"text/plain;charset=gbk", "gbk"},
      {"application/json; charset=utf-8", "utf-8"},
      {"text/plain; CHARSET=Shift_JIS", "Shift_JIS"},
      {"text/plain;charset=\"shift_jis\"", "shift_jis"},
      {"text/plain;charset=\"sh\\ift_jis\"", "shift_jis"},
      {"text/plain;charset=\"a\\\"b\"", "a\"b"},
      {"text/plain;charset=\"gbk", "gbk"},
      {"text/plain;charset=\"gbk\\", "gbk\\"},
      {"text/plain;charset=\"gbk\"x ; y=z", "gbk"},
      {"text/plain;charset=\"\"", ""},
      {"text/plain;charset=g bk  ", "g bk"},
      {"text/plain;charset=\xE9", "\xE9"},
      // The first charset parameter wins, even an empty quoted one.
      {"text/plain;charset=gbk;charset=utf-8", "gbk"},
      {"text/plain;charset=\"\";charset=gbk", ""},
      // An empty unquoted value is no parameter; a later one counts.
      {"text/plain;charset=;charset=gbk", "gbk"},
      {"text/plain;charset;charset=gbk", "gbk"},
      {"text/plain;;  charset=gbk", "gbk"},
      {"text/plain;a=\"x;charset=utf-8\";charset=gbk", "gbk"},
      {"text/plain;charset", nullptr},
      {"text/plain;charset=", nullptr},
      {"text/plain;charset =gbk", nullptr},
      {"text/plain;ch@rset=gbk", nullptr},
      {"text/plain;charset=\x01gbk", nullptr},
      {"text/plain;charset=\"g\x7F"
       "bk\"",
       nullptr},
      {"text/plain", nullptr},
      // Not a MIME type at all.
      {"", nullptr},
      {"text", nullptr},
      {"text/", nullptr},
      {"/plain;charset=gbk", nullptr},
      {"text /plain;charset=gbk", nullptr},
      {"text/pl ain;charset=gbk", nullptr},
      {"text/plain, text/html;charset=gbk", nullptr},
      {"te(xt/plain;charset=gbk", nullptr},
  };
  for (const auto& c : cases) {
    const auto mime_type = parse_mime_type(c.input);
    // Points into mime_type's own parameters, so it is valid only within this iteration. A failed
    // parse and a missing charset both give nullptr here, so the table cannot tell them apart.
    const std::string* charset =
        mime_type ? mime_type->parameter("charset") : nullptr;
    if (c.charset == nullptr) {
      EXPECT_EQ(charset, nullptr) << c.input;
    } else {
      // Guards the dereference below; a failure also leaves the test, skipping the remaining
      // cases.
      ASSERT_NE(charset, nullptr) << c.input;
      EXPECT_EQ(*charset, c.charset) << c.input;
    }
  }
}

// Boundary is stored first as "boundary" with its inner space kept; the later boundary=x then
// finds that name taken and is dropped.
TEST(MimeTypeTest, ParametersKeepTheirOrderAndFirstOccurrence) {
  const auto mime_type =
      parse_mime_type("multipart/form-data; Boundary=\"a b\"; q=1; boundary=x");
  ASSERT_TRUE(mime_type.has_value());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"boundary", "a b"}, {"q", "1"}};
  EXPECT_EQ(mime_type->parameters, expected);
}

}  // namespace
}  // namespace vandrel
