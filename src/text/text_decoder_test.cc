#include "text/text_decoder.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(DecodeReplyTextTest, CharsetOfTheContentTypeChoosesTheDecoder) {
  const struct {
    std::string_view content_type;
    std::string body;
    std::string text;
  } cases[] = {
      {"", "", ""},
      {"application/json", "{\"temp-bed\":60.0}", "{\"temp-bed\":60.0}"},
      {"text/plain; charset=utf-8", "caf\xC3\xA9", "caf\u00E9"},
      // The label iso-8859-1 means windows-1252.
      {"text/plain; charset=iso-8859-1", "\x80\xE9", "\u20AC\u00E9"},
      {"text/plain; charset=ISO-8859-1", "\x9F", "\u0178"},
      // Malformed UTF-8 without a charset.
      {"",
       "a\xFF"
       "b\xC3",
       "a\uFFFD"
       "b\uFFFD"},
      {"application/json", "\"\xE2\x82\"", "\"\uFFFD\""},
      // An unknown label, and a Content-Type that is no MIME type: UTF-8.
      {"text/plain; charset=latin-1", "\xE9", "\uFFFD"},
      {"text/plain charset=shift_jis", "\x82\xA0", "\uFFFD\uFFFD"},
      {"text/html; charset=\"Shift_JIS\"", "\x82\xA0", "\u3042"},
      {"text/html; charset=  gbk  ", "\xC4\xE3", "\u4F60"},
      {"text/html; charset=\" gbk \"", "\xC4\xE3", "\u4F60"},
      // The byte order mark outranks the charset and is dropped.
      {"text/plain; charset=windows-1252", "\xEF\xBB\xBF\xC3\xA9", "\u00E9"},
      {"text/plain; charset=utf-8",
       "\xFF\xFE"
       "A",
       "\uFFFD"},
      // The replacement encoding: one U+FFFD, nothing for an empty body.
      {"text/plain; charset=iso-2022-kr", "anything", "\uFFFD"},
      {"text/plain; charset=iso-2022-kr", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_reply_text(c.content_type, c.body), c.text)
        << c.content_type;
  }
}

}  // namespace
}  // namespace vandrel
