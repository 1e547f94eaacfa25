// basic_authorization and the base64 encoding it rests on.
#include "http/basic_auth.h"

#include <cstdint>

#include "url/percent_encoding.h"

namespace vandrel {

std::optional<std::string> basic_authorization(const Url& url) {
  if (url.username.empty() && url.password.empty()) return std::nullopt;
  return "Basic " + base64(percent_decode(url.username) + ":" +
                           percent_decode(url.password));
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    auto byte = [&](std::size_t k) -> std::uint32_t {
      return k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u;
    };
    const std::uint32_t group = byte(0) << 16 | byte(1) << 8 | byte(2);
    encoded += kDigits[(group >> 18) & 63];
    encoded += kDigits[(group >> 12) & 63];
    encoded += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    encoded += left > 2 ? kDigits[group & 63] : '=';
  }
  return encoded;
}

}  // namespace vandrel
