// The decoders' messages, worded as the record rules and the reader's errors
// are described to users, and the place of a failure in lines and columns.
#include "printer/json_messages.h"

#include <utility>

#include "base/utf8.h"

namespace vandrel {
namespace {

// The first 64 bytes of `text`, cut at a character boundary (the text is
// valid UTF-8 once the reader has decoded it).
std::string_view shortened(std::string_view text) {
  constexpr std::size_t kShown = 64;
  if (text.size() <= kShown) return text;
  std::size_t end = kShown;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return text.substr(0, end);
}

// Returns the description of `value` in invalid-type messages, e.g.
// "string \"60\"", "number `60`", "null", "map".
std::string describe(const JsonValue& value) {
  switch (value.type) {
    case JsonValue::Type::kNull:
      return "null";
    case JsonValue::Type::kBool:
      return value.boolean ? "boolean `true`" : "boolean `false`";
    case JsonValue::Type::kNumber:
      return "number `" + std::string(shortened(value.text)) + "`" +
             (shortened(value.text).size() < value.text.size() ? "..." : "");
    case JsonValue::Type::kString: {
      // A printer may send megabytes where a number belongs; the report line
      // shows the start of it.
      const std::string_view shown = shortened(value.text);
      std::string text = "string \"";
      for (char c : shown) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
      }
      return text + (shown.size() < value.text.size() ? "\"..." : "\"");
    }
    case JsonValue::Type::kObject:
      return "map";
    case JsonValue::Type::kArray:
      return "sequence";
  }
  return "value";
}

}  // namespace

std::string invalid_type_message(const JsonValue& found,
                                 std::string_view expectation) {
  return "invalid type: " + describe(found) + ", expected " +
         std::string(expectation);
}

std::string missing_field_message(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_message(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_length_message(std::size_t found,
                                   std::string_view record_expectation,
                                   std::size_t member_count) {
  return "invalid length " + std::to_string(found) + ", expected " +
         std::string(record_expectation) + " with " +
         std::to_string(member_count) +
         (member_count == 1 ? " element" : " elements");
}

std::string syntax_message(rapidjson::ParseErrorCode code,
                           std::string_view text, std::size_t offset) {
  const bool at_end = offset >= text.size();
  const bool control_character =
      !at_end && static_cast<unsigned char>(text[offset]) < 0x20;
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
    case rapidjson::kParseErrorValueInvalid:
      return at_end ? "EOF while parsing a value" : "expected value";
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return kTrailingCharacters;
    case rapidjson::kParseErrorObjectMissName:
      return at_end ? "EOF while parsing an object" : "key must be a string";
    case rapidjson::kParseErrorObjectMissColon:
      return at_end ? "EOF while parsing an object" : "expected `:`";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return at_end ? "EOF while parsing an object" : "expected `,` or `}`";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return at_end ? "EOF while parsing a list" : "expected `,` or `]`";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
      return "invalid \\u escape";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
      return kUnpairedSurrogate;
    case rapidjson::kParseErrorStringEscapeInvalid:
    case rapidjson::kParseErrorStringMissQuotationMark:
      // The reader gives these codes for a control character in a string
      // too; a '\0' there is one it takes for the end of the text.
      if (at_end) return "EOF while parsing a string";
      if (control_character) {
        return "control character (\\u0000-\\u001F) found while parsing a "
               "string";
      }
      return "invalid escape";
    case rapidjson::kParseErrorStringInvalidEncoding:
      return "invalid UTF-8 in string";
    case rapidjson::kParseErrorNumberTooBig:
      return kNumberOutOfRange;
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return at_end ? "EOF while parsing a value" : "invalid number";
    default:
      return "syntax error";
  }
}

Error json_error(std::string message, std::string_view text,
                 std::size_t offset) {
  const auto [line, column] = line_and_column(text, offset);
  return Error::json_error({std::move(message), line, column});
}

}  // namespace vandrel
