// "Parse a MIME type" step by step: a position moves through the input, and
// sequences of bytes are collected up to a delimiter.
#include "text/mime_type.h"

#include <algorithm>

#include "base/ascii.h"

namespace vandrel {
namespace {

bool is_http_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool is_quoted_string_token(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte == '\t' || (byte >= 0x20 && byte <= 0x7E) || byte >= 0x80;
}

bool all_quoted_string_tokens(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_quoted_string_token);
}

std::string_view trim_trailing_whitespace(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.back()))
    text.remove_suffix(1);
  return text;
}

class Cursor {
 public:
  explicit Cursor(std::string_view input) : input_(input) {}

  bool at_end() const { return position_ >= input_.size(); }
  char current() const { return input_[position_]; }
  void advance() { ++position_; }

  // Collects bytes up to (not including) the first of `delimiters`, or to the
  // end.
  std::string_view collect_until(std::string_view delimiters) {
    const std::size_t start = position_;
    while (!at_end() && delimiters.find(current()) == std::string_view::npos)
      advance();
    return input_.substr(start, position_ - start);
  }

  void skip_whitespace() {
    while (!at_end() && is_http_whitespace(current())) advance();
  }

  // "Collect an HTTP quoted string" with extract-value set: the position is at
  // a '"'; returns the content with backslash escapes resolved. A missing
  // closing quote ends the value at the end of the input.
  std::string collect_quoted_string() {
    std::string value;
    advance();
    while (true) {
      value += collect_until("\"\\");
      if (at_end()) break;
      const char quote_or_backslash = current();
      advance();
      if (quote_or_backslash == '\\') {
        if (at_end()) {
          value += '\\';
          break;
        }
        value += current();
        advance();
      } else {
        break;
      }
    }
    return value;
  }

 private:
  std::string_view input_;
  std::size_t position_ = 0;
};

}  // namespace

const std::string* MimeType::parameter(std::string_view name) const {
  for (const auto& [parameter_name, value] : parameters)
    if (parameter_name == name) return &value;
  return nullptr;
}

std::optional<MimeType> parse_mime_type(std::string_view input) {
  while (!input.empty() && is_http_whitespace(input.front()))
    input.remove_prefix(1);
  input = trim_trailing_whitespace(input);
  Cursor cursor(input);

  const std::string_view type = cursor.collect_until("/");
  if (!is_http_token(type) || cursor.at_end()) return std::nullopt;
  cursor.advance();
  const std::string_view subtype =
      trim_trailing_whitespace(cursor.collect_until(";"));
  if (!is_http_token(subtype)) return std::nullopt;

  MimeType mime_type;
  mime_type.type = ascii_lower(type);
  mime_type.subtype = ascii_lower(subtype);

  while (!cursor.at_end()) {
    cursor.advance();  // past the ';'
    cursor.skip_whitespace();
    const std::string name = ascii_lower(cursor.collect_until(";="));
    if (!cursor.at_end()) {
      if (cursor.current() == ';') continue;
      cursor.advance();  // past the '='
    }
    if (cursor.at_end()) break;

    std::string value;
    if (cursor.current() == '"') {
      value = cursor.collect_quoted_string();
      cursor.collect_until(
          ";");  // whatever follows the closing quote is dropped
    } else {
      value = std::string(trim_trailing_whitespace(cursor.collect_until(";")));
      if (value.empty()) continue;
    }
    if (is_http_token(name) && all_quoted_string_tokens(value) &&
        mime_type.parameter(name) == nullptr)
      mime_type.parameters.emplace_back(name, std::move(value));
  }
  return mime_type;
}

}  // namespace vandrel
