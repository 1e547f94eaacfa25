// Fuzzes the reply text decoder with a charset label and a body: the input is
// the label, a line feed, then the body bytes. Whatever the label and the
// bytes, the text is valid UTF-8; the label as the charset parameter of a
// Content-Type decodes the same as the label itself; a UTF-8 body without a
// byte order mark comes out unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/decode.h"
#include "text/text_decoder.h"

namespace {

using vandrel::Encoding;
using vandrel::fuzzing::check;
using vandrel::fuzzing::is_valid_utf8;

// True for a non-empty label of token characters only, which a Content-Type
// carries unchanged as a parameter value.
bool is_token(std::string_view label) {
  constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
  if (label.empty()) return false;
  for (char c : label) {
    const bool alphanumeric = (c >= '0' && c <= '9') ||
                              (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alphanumeric && kTokenPunctuation.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

bool has_byte_order_mark(std::string_view body) {
  return body.starts_with("\xEF\xBB\xBF") || body.starts_with("\xFE\xFF") ||
         body.starts_with("\xFF\xFE");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input = vandrel::fuzzing::as_text(data, size);
  const auto newline = input.find('\n');
  const std::string_view label =
      newline == std::string_view::npos ? input : input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos
                                    ? std::string_view()
                                    : input.substr(newline + 1);

  // An unknown label decodes as UTF-8.
  const Encoding encoding =
      vandrel::get_encoding(label).value_or(Encoding::kUtf8);
  const std::string text = vandrel::decode(body, encoding);
  check(is_valid_utf8(text), "decoded text is UTF-8", text);

  // The fuzz targets link the ICU module's code, so nothing fails to load.
  const std::string reply_text =
      vandrel::decode_reply_text("text/plain; charset=" + std::string(label),
                                 body)
          .value();
  check(is_valid_utf8(reply_text), "decoded reply text is UTF-8", reply_text);
  if (is_token(label)) {
    check(reply_text == text,
          "a charset parameter decodes as the label it holds", label);
  }

  // The label line taken as a whole Content-Type value.
  check(is_valid_utf8(vandrel::decode_reply_text(label, body).value()),
        "text decoded by any Content-Type is UTF-8", label);

  // Every decoder, reached before the fuzzer has found its label: the first
  // byte of the input picks one.
  const auto picked = static_cast<Encoding>((size == 0 ? 0 : data[0]) %
                                            vandrel::kEncodingCount);
  check(is_valid_utf8(vandrel::decode(body, picked)),
        "decoded text is UTF-8 in every encoding",
        vandrel::encoding_name(picked));

  if (is_valid_utf8(body) && !has_byte_order_mark(body)) {
    check(vandrel::decode(body, Encoding::kUtf8) == body,
          "a UTF-8 body without a byte order mark comes out unchanged", body);
    check(vandrel::decode_reply_text("", body) == body,
          "a UTF-8 body without a charset comes out unchanged", body);
  }
  return 0;
}
