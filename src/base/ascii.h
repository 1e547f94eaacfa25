// ASCII on raw bytes: letter case, digits, hexadecimal, and the token
// characters of HTTP. Bytes above 0x7F are never letters, digits or token
// characters, whatever the locale says.
#ifndef VANDREL_BASE_ASCII_H_
#define VANDREL_BASE_ASCII_H_

#include <string>
#include <string_view>

namespace vandrel {

constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_alpha(char c) {
  return is_ascii_upper(c) || (c >= 'a' && c <= 'z');
}
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}

// True when no byte of `text` is above 0x7F.
constexpr bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

// Returns `c` with an upper-case ASCII letter made lower case.
constexpr char ascii_lower(char c) {
  return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns `text` with every upper-case ASCII letter made lower case.
inline std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

// Returns `c` with a lower-case ASCII letter made upper case.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Returns `text` with every lower-case ASCII letter made upper case.
inline std::string ascii_upper(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) c = ascii_upper(c);
  return raised;
}

// True when `a` and `b` are equal once ASCII letters are made lower case.
constexpr bool equals_ignoring_ascii_case(std::string_view a,
                                          std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Returns the value of the hexadecimal digit `c` (either case), or -1 when
// `c` is none.
constexpr int hex_digit_value(char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// The digits of lower-case and upper-case hexadecimal, by value.
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// True when `c` may stand in an HTTP token (RFC 9110's tchar): a letter, a
// digit or one of !#$%&'*+-.^_`|~.
constexpr bool is_http_token_char(char c) {
  return is_ascii_alphanumeric(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// True when `text` is a non-empty HTTP token.
constexpr bool is_http_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_http_token_char(c)) return false;
  }
  return true;
}

}  // namespace vandrel

#endif  // VANDREL_BASE_ASCII_H_
