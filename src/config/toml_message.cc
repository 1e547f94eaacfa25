// redact_toml_message: the reader's known message shapes that quote document
// text (what was found at the error, a redefined or inserted key, a number),
// then a pass over every remaining quoted piece that lets only the reader's own
// short literals through.
#include "config/toml_message.h"

#include <cstddef>
#include <initializer_list>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vandrel {
namespace {

constexpr std::string_view kRedacted = "<redacted>";

// The code point of the reader's escaped form of one character ("\n", "\t",
// "\u0001", "\u00E9", "\U0001F5A8"), or -1 when `text` is not such a form.
long escaped_code_point(std::string_view text) {
  if (text.size() == 2 && text[0] == '\\') {
    switch (text[1]) {
      case 'b':
        return 0x08;
      case 't':
        return 0x09;
      case 'n':
        return 0x0A;
      case 'f':
        return 0x0C;
      case 'r':
        return 0x0D;
      default:
        return -1;
    }
  }
  const std::size_t digits = text.starts_with("\\u")   ? 4
                             : text.starts_with("\\U") ? 8
                                                       : 0;
  if (digits == 0 || text.size() != 2 + digits) return -1;
  long value = 0;
  for (const char digit : text.substr(2)) {
    if (!is_hex_digit(digit)) return -1;
    value = value * 16 + hex_digit_value(digit);
  }
  return value;
}

// True when `text` is exactly one UTF-8 sequence (the text is valid UTF-8).
bool is_one_code_point(std::string_view text) {
  return !text.empty() && text.size() == utf8_sequence_length(text, 0);
}

// What the reader found where it expected something else, by its class. Single
// punctuation characters and control characters (which the reader writes
// escaped) stay: they are syntax, and no run of them can spell a key.
std::string describe_found(std::string_view found) {
  if (found.empty()) return "nothing";
  if (const long code_point = escaped_code_point(found); code_point >= 0) {
    if (code_point < 0x20 || code_point == 0x7F)
      return "'" + std::string(found) + "'";
    return "a non-ASCII character";
  }
  if (found.size() == 1) {
    const char c = found[0];
    if (is_ascii_alpha(c)) return "a letter";
    if (is_ascii_digit(c)) return "a digit";
    if (c == '\'') return "a single quote";
    return "'" + std::string(found) + "'";
  }
  if (is_one_code_point(found)) return "a non-ASCII character";
  return "other text";
}

// The message shapes of the reader that quote document text, each rewritten
// to say what the text was; any other message is returned unchanged.
std::string redact_known_shapes(std::string_view message) {
  constexpr std::string_view kRedefine = "cannot redefine existing ";
  if (const auto at = message.find(kRedefine); at != message.npos) {
    // "cannot redefine existing <type> '<key>'", optionally followed by
    // " as table" or " as array-of-tables". The key may hold quotes itself.
    const auto key = message.find(" '", at + kRedefine.size());
    if (key != message.npos) {
      std::string kept(message.substr(0, key));
      for (const std::string_view as : {"' as table", "' as array-of-tables"}) {
        if (message.ends_with(as)) kept += as.substr(1);
      }
      return kept;
    }
  }

  constexpr std::string_view kInsert = "cannot insert '";
  constexpr std::string_view kIntoInline = "' into existing inline table";
  if (const auto at = message.find(kInsert);
      at != message.npos && message.ends_with(kIntoInline)) {
    return std::string(message.substr(0, at)) + "cannot insert a key" +
           std::string(kIntoInline.substr(1));
  }

  // "..., saw '<found>'": the found text runs to the quote that ends the
  // message. The first "saw '" is the reader's own; the found text may hold
  // anything.
  constexpr std::string_view kSaw = "saw '";
  if (const auto at = message.find(kSaw); at != message.npos) {
    std::string_view found = message.substr(at + kSaw.size());
    if (found.ends_with('\'')) found.remove_suffix(1);
    return std::string(message.substr(0, at)) + "saw " + describe_found(found);
  }

  // "'<number>' is not representable in 64 bits" and "'<number>' could not be
  // interpreted as a value", right after the scope's ": ".
  for (const std::string_view suffix :
       {"' is not representable in 64 bits",
        "' could not be interpreted as a value"}) {
    const auto at = message.find(": '");
    if (message.ends_with(suffix) && at != message.npos) {
      return std::string(message.substr(0, at)) + ": the number" +
             std::string(suffix.substr(1));
    }
  }
  constexpr std::string_view kInterpret = "while trying to interpret '";
  if (const auto at = message.find(kInterpret);
      at != message.npos && message.ends_with("' as a value")) {
    return std::string(message.substr(0, at)) +
           "while trying to interpret the number as a value";
  }

  // "unknown escape sequence '\<character>'"
  constexpr std::string_view kEscape = "unknown escape sequence '";
  if (const auto at = message.find(kEscape); at != message.npos) {
    return std::string(message.substr(0, at)) + "unknown escape sequence";
  }
  return std::string(message);
}

// The reader's own quoted literals: single characters or escapes ("'='",
// "'\n' after '\r'", "'x' or 'X'") and the words it expected.
bool is_reader_literal(std::string_view quoted) {
  if (quoted.size() <= 2) {
    for (const char c : quoted) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }
  if (escaped_code_point(quoted) >= 0) return true;
  return quoted == "true" || quoted == "false" || quoted == "inf" ||
         quoted == "nan";
}

// Replaces every quoted piece that is not one of the reader's literals, and
// everything after an unmatched quote, by kRedacted: a message shape that
// redact_known_shapes does not know still never repeats the document.
std::string redact_remaining_quotes(std::string_view message) {
  std::string redacted;
  std::size_t done = 0;
  for (;;) {
    const auto open = message.find('\'', done);
    if (open == message.npos) {
      redacted += message.substr(done);
      return redacted;
    }
    redacted += message.substr(done, open - done);
    const auto close = message.find('\'', open + 1);
    if (close == message.npos) {
      redacted += kRedacted;
      return redacted;
    }
    const std::string_view quoted = message.substr(open + 1, close - open - 1);
    if (is_reader_literal(quoted)) {
      redacted += message.substr(open, close - open + 1);
    } else {
      redacted += kRedacted;
    }
    done = close + 1;
  }
}

}  // namespace

std::string redact_toml_message(std::string_view description) {
  return redact_remaining_quotes(redact_known_shapes(description));
}

}  // namespace vandrel
