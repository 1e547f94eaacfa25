// libFuzzer target for the reply decoder. The input's first line is a
// Content-Type value and the rest the body; the first byte also picks one
// encoding for decoding the body directly. Both texts must be valid UTF-8.
//
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     src/printer/text_decoder_fuzzer.cc src/printer/{text_decoder,encoding,\
//     mime_type,icu_converter,single_byte,multi_byte,utf8}.cc -licuuc
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printer/encoding.h"
#include "printer/text_decoder.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view content_type = input.substr(0, line_end);
  const std::string_view body = line_end == std::string_view::npos
                                    ? std::string_view()
                                    : input.substr(line_end + 1);

  const std::string reply_text = vandrel::decode_reply_text(content_type, body);
  if (vandrel::valid_utf8_prefix(reply_text) != reply_text.size()) std::abort();

  if (!input.empty()) {
    const auto encoding = static_cast<vandrel::Encoding>(
        data[0] % static_cast<unsigned>(vandrel::kEncodingCount));
    const std::string text = vandrel::decode(input.substr(1), encoding);
    if (vandrel::valid_utf8_prefix(text) != text.size()) std::abort();
  }
  return 0;
}
