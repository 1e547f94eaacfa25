// The IPv4 and IPv6 parsers and serializers, step by step as the URL Standard
// writes them, so that each failure carries the Standard's error name.
#include "url/ip_address.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "base/ascii.h"

namespace vandrel {
namespace {

constexpr int kEof = -1;

// The IPv6 parser reads a byte at a time, or kEof past the end.
int hex_value(int c) {
  return c == kEof ? -1 : hex_digit_value(static_cast<char>(c));
}
bool is_digit(int c) {
  return c != kEof && is_ascii_digit(static_cast<char>(c));
}

// The IPv4 number parser: hex after "0x", octal after a leading "0", decimal
// otherwise; "0x" alone is 0. Values are capped at 2^32, the smallest that
// fails every range check, so that long digit strings cannot overflow.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' &&
      (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t kCap = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (const char c : part) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) +
            static_cast<std::uint64_t>(digit);
    if (value > kCap) value = kCap;
  }
  return value;
}

tl::unexpected<std::string_view> error(std::string_view name) {
  return tl::unexpected<std::string_view>(name);
}

}  // namespace

bool ends_in_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const std::string_view last = domain.substr(domain.rfind('.') + 1);
  bool all_digits = !last.empty();
  for (const char c : last) all_digits = all_digits && is_digit(c);
  return all_digits || parse_ipv4_number(last).has_value();
}

tl::expected<std::uint32_t, std::string_view> parse_ipv4(
    std::string_view input) {
  // One trailing dot is allowed (an IPv4-empty-part validation error only).
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = input.find('.', start);
    parts.push_back(input.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 4) return error("IPv4-too-many-parts");
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return error("IPv4-non-numeric-part");
    numbers.push_back(*number);
  }
  const std::uint64_t last = numbers.back();
  numbers.pop_back();
  for (const std::uint64_t number : numbers) {
    if (number > 255) return error("IPv4-out-of-range-part");
  }
  // The last part fills the bytes that the parts before it left over.
  if (last >= std::uint64_t{1} << (8 * (4 - numbers.size())))
    return error("IPv4-out-of-range-part");
  std::uint64_t address = last;
  for (std::size_t i = 0; i < numbers.size(); ++i)
    address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

tl::expected<Ipv6Address, std::string_view> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto c = [&input, &pointer]() -> int {
    return pointer < input.size() ? static_cast<unsigned char>(input[pointer])
                                  : kEof;
  };

  if (c() == ':') {
    if (input.size() < 2 || input[1] != ':')
      return error("IPv6-invalid-compression");
    pointer += 2;
    compress = ++piece_index;
  }
  while (c() != kEof) {
    if (piece_index == 8) return error("IPv6-too-many-pieces");
    if (c() == ':') {
      if (compress) return error("IPv6-multiple-compression");
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_value(c()) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(c()));
      ++pointer;
      ++length;
    }
    if (c() == '.') {
      // The last 32 bits written as an IPv4 address: back up to its start.
      if (length == 0) return error("IPv4-in-IPv6-invalid-code-point");
      pointer -= length;
      if (piece_index > 6) return error("IPv4-in-IPv6-too-many-pieces");
      int numbers_seen = 0;
      while (c() != kEof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (c() != '.' || numbers_seen >= 4)
            return error("IPv4-in-IPv6-invalid-code-point");
          ++pointer;
        }
        if (!is_digit(c())) return error("IPv4-in-IPv6-invalid-code-point");
        while (is_digit(c())) {
          const auto number = static_cast<unsigned>(c() - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return error("IPv4-in-IPv6-invalid-code-point");
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return error("IPv4-in-IPv6-out-of-range-part");
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(
            address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return error("IPv4-in-IPv6-too-few-parts");
      break;
    }
    if (c() == ':') {
      ++pointer;
      if (c() == kEof) return error("IPv6-invalid-code-point");
    } else if (c() != kEof) {
      return error("IPv6-invalid-code-point");
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Move the pieces after "::" to the end; zeros fill the gap.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return error("IPv6-too-few-pieces");
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) text += '.';
  }
  return text;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of zero pieces, if it is longer than one piece.
  std::optional<std::size_t> compress;
  std::size_t longest = 1;
  for (std::size_t start = 0; start < address.size();) {
    std::size_t end = start;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - start > longest) {
      compress = start;
      longest = end - start;
    }
    start = end == start ? start + 1 : end;
  }
  std::string text;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      text += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (unsigned{address[i]} >> shift) & 0xFu;
      started = started || digit != 0 || shift == 0;
      if (started) text += kLowerHexDigits[digit];
    }
    if (i != 7) text += ':';
  }
  return text;
}

}  // namespace vandrel
