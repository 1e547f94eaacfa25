// Fuzzes the reply text decoder with a charset label and a body: the input is
// the label, a line feed, then the body bytes. Whatever the label and the
// bytes, the text is valid UTF-8; a UTF-8 body without a byte order mark comes
// out unchanged when no charset is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "printer/text_decoder.h"

using vandrel::fuzzing::check;
using vandrel::fuzzing::is_valid_utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input = vandrel::fuzzing::as_text(data, size);
  const auto newline = input.find('\n');
  const std::string_view label =
      newline == std::string_view::npos ? input : input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos
                                    ? std::string_view()
                                    : input.substr(newline + 1);

  const std::string text = vandrel::decode_reply_text(
      "text/plain; charset=" + std::string(label), body);
  check(is_valid_utf8(text), "decoded text is UTF-8", text);

  // The label line taken as a whole Content-Type value.
  check(is_valid_utf8(vandrel::decode_reply_text(label, body)),
        "text decoded by any Content-Type is UTF-8", label);

  const bool has_bom = body.starts_with("\xEF\xBB\xBF") ||
                       body.starts_with("\xFE\xFF") ||
                       body.starts_with("\xFF\xFE");
  if (is_valid_utf8(body) && !has_bom) {
    check(vandrel::decode_reply_text("", body) == body,
          "a UTF-8 body without a charset comes out unchanged", body);
  }
  return 0;
}
