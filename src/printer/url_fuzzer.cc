// libFuzzer target for the URL parser: any input either fails or yields a URL
// whose serialization is ASCII and parses back to the same URL. Build it with
// clang, e.g.
//   clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -Isrc \
//     src/printer/url_fuzzer.cc src/printer/url.cc src/printer/url_host.cc \
//     src/printer/ip_address.cc -licuuc -o url_fuzzer
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printer/url.h"

namespace {

void check(std::string_view input) {
  const auto url = vandrel::parse_url(input);
  if (!url) return;
  const std::string href = url->serialize();
  for (const char c : href) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) std::abort();
  }
  const auto again = vandrel::parse_url(href);
  if (!again || !(*again == *url)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);
  check("http://" + std::string(input));
  return 0;
}
