// The texts of the reply decoders' JsonErrors: the record rules' messages, the
// JSON reader's syntax errors in our words, and the line and column of the
// place in the reply text where a failure was found.
#ifndef VANDREL_PRINTER_JSON_MESSAGES_H_
#define VANDREL_PRINTER_JSON_MESSAGES_H_

#include <rapidjson/error/error.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vandrel {

inline constexpr char kTrailingCharacters[] = "trailing characters";
inline constexpr char kNumberOutOfRange[] = "number out of range";
inline constexpr char kUnpairedSurrogate[] = "unpaired surrogate in \\u escape";

// One JSON value as the reader announces it, a container only by its start:
// what an invalid-type message describes.
struct JsonValue {
  enum class Type { kNull, kBool, kNumber, kString, kObject, kArray };
  Type type;
  std::string_view text = {};  // a string's decoded content, a number's text
  bool boolean = false;
};

// Returns e.g. "invalid type: string \"60\", expected a 32-bit float"; a long
// string or number is shown by its first 64 bytes.
std::string invalid_type_message(const JsonValue& found,
                                 std::string_view expectation);

// Returns "missing field `KEY`".
std::string missing_field_message(std::string_view key);

// Returns "duplicate field `KEY`".
std::string duplicate_field_message(std::string_view key);

// Returns e.g. "invalid length 1, expected struct Info with 2 elements" for an
// array form of `found` elements of a record of `member_count` members.
std::string invalid_length_message(std::size_t found,
                                   std::string_view record_expectation,
                                   std::size_t member_count);

// Returns the message for the reader's syntax error `code` found at `offset`
// of `text`, e.g. "EOF while parsing an object" or "expected `:`".
std::string syntax_message(rapidjson::ParseErrorCode code,
                           std::string_view text, std::size_t offset);

// Returns the JsonError of `message` with the line and the column (both
// counted from 1, columns in characters) of the byte at `offset` of `text`.
Error json_error(std::string message, std::string_view text,
                 std::size_t offset);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_JSON_MESSAGES_H_
