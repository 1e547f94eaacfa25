// UUID text forms and random UUIDs. The parser and its diagnosis are one pass,
// so that every text it rejects gets exactly one of the four reasons.
#include "base/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vandrel {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kGroupLengths[5] = {8, 4, 4, 4, 12};

// The character at `body[pos]` as it is to be shown between backquotes: the
// whole UTF-8 sequence, or a lone byte that does not start one as \xNN.
std::string character_at(std::string_view body, std::size_t pos) {
  const std::size_t length = utf8_sequence_length(body, pos);
  if (length > 0) return std::string(body.substr(pos, length));
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x",
                static_cast<unsigned char>(body[pos]));
  return escaped;
}

// The 32 digits of `body`, hyphens skipped, two to a byte.
Uuid from_digits(std::string_view body) {
  Uuid uuid;
  std::size_t digit_count = 0;
  for (const char digit : body) {
    if (digit == '-') continue;
    const auto value = static_cast<std::uint8_t>(hex_digit_value(digit));
    std::uint8_t& byte = uuid.bytes[digit_count / 2];
    byte = static_cast<std::uint8_t>(digit_count % 2 == 0 ? value << 4
                                                          : byte | value);
    ++digit_count;
  }
  return uuid;
}

}  // namespace

std::string to_string(const Uuid& uuid) {
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kLowerHexDigits[uuid.bytes[i] >> 4];
    text += kLowerHexDigits[uuid.bytes[i] & 0x0F];
  }
  return text;
}

tl::expected<Uuid, std::string> parse_uuid(std::string_view text) {
  // At most one wrapping is removed; braces win, so "{urn:uuid:...}" fails on
  // its "u". A text that only starts with "{" or only ends with "}" has no
  // wrapping, and the brace is an invalid character.
  std::string_view body = text;
  std::size_t offset = 0;
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    body = text.substr(1, text.size() - 2);
    offset = 1;
  } else if (text.starts_with(kUrnPrefix)) {
    body = text.substr(kUrnPrefix.size());
    offset = kUrnPrefix.size();
  }
  const bool wrapped = offset > 0;

  std::size_t hyphen_count = 0;
  for (std::size_t pos = 0; pos < body.size(); ++pos) {
    if (body[pos] == '-') {
      ++hyphen_count;
    } else if (hex_digit_value(body[pos]) < 0) {
      return tl::unexpected(
          "invalid character: expected an optional prefix of `urn:uuid:` "
          "followed by [0-9a-fA-F-], found `" +
          character_at(body, pos) + "` at " + std::to_string(offset + pos + 1));
    }
  }

  // Only a bare run of digits is taken for the simple form; wrapped digits
  // without hyphens are a hyphenated form with too few groups.
  if (!wrapped && hyphen_count == 0) {
    if (body.size() != 32) {
      return tl::unexpected(
          "invalid length: expected length 32 for simple format, found " +
          std::to_string(text.size()));
    }
    return from_digits(body);
  }

  if (hyphen_count != 4) {
    return tl::unexpected("invalid group count: expected 5, found " +
                          std::to_string(hyphen_count + 1));
  }
  std::size_t group_start = 0;
  for (std::size_t group = 0; group < 5; ++group) {
    std::size_t group_end = body.find('-', group_start);
    if (group_end == std::string_view::npos) group_end = body.size();
    const std::size_t length = group_end - group_start;
    if (length != kGroupLengths[group]) {
      return tl::unexpected("invalid group length in group " +
                            std::to_string(group) + ": expected " +
                            std::to_string(kGroupLengths[group]) + ", found " +
                            std::to_string(length));
    }
    group_start = group_end + 1;
  }
  return from_digits(body);
}

tl::expected<Uuid, int> new_random_uuid() {
  Uuid uuid;
  std::size_t filled = 0;
  while (filled < uuid.bytes.size()) {
    const ssize_t got =
        getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
    if (got < 0) {
      // A signal may interrupt the wait for the entropy pool; ask again.
      if (errno == EINTR) continue;
      return tl::unexpected(errno);
    }
    filled += static_cast<std::size_t>(got);
  }
  // Version 4 (random) in the high half of byte 6, variant 10 (RFC 9562) in
  // the top bits of byte 8.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
  return uuid;
}

}  // namespace vandrel
