/*
 * Feeds complete syntax-error descriptions to redact_toml_message and compares each result, as a
 * whole string, with the text that may be shown. The expectations sit in one table that a single
 * loop walks, so a new message shape needs a new row and no new code. Rows whose two strings are
 * equal matter as much as the others: they pin down what must survive, so that a report still says
 * what the parser expected.
 */
#include "config/toml_message.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel {
namespace {

// The same kind of quoted text is treated by where it stands. In "expected space, 'T' or 't', saw
// 'q'" the letters after "expected" stay, while the one after "saw" becomes "a letter". Quoted
// text may itself hold quotes, so the next quote is not always the closing one: in the row with
// ''sksk-SECRET' ' a match that ended there would take an empty key and leave the rest in the
// report. Likewise ''' is one found quote character, not empty text followed by a stray quote.
TEST(RedactTomlMessageTest, DescribesTheDocumentTextItLeavesOut) {
  // The compiler takes the array's length from the rows. Both members are strings, so a row with
  // its two texts swapped still compiles: the input comes first.
  const struct {
    std::string in;
    // The entire expected description, including the "Error while parsing ..." prefix and the
    // spacing: where a redefined key drops out, the blank before it goes too, and "existing string
    // 'a' as array-of-tables" keeps a single space before "as".
    std::string out;
  } cases[] = {
      // What was found: by its class; punctuation and control characters stay.
      {"Error while parsing key-value pair: expected a comment or whitespace, "
       "saw 'x'",
       "Error while parsing key-value pair: expected a comment or whitespace, "
       "saw a letter"},
      {"Error while parsing array: expected comma or closing ']', saw '3'",
       "Error while parsing array: expected comma or closing ']', saw a digit"},
      {"Error while parsing decimal integer: expected digit, saw '\xC3\xA9'",
       "Error while parsing decimal integer: expected digit, saw a non-ASCII "
       "character"},
      {"Error while parsing comment: expected '\\n' after '\\r', saw "
       "'\\u00E9'",
       "Error while parsing comment: expected '\\n' after '\\r', saw a "
       "non-ASCII character"},
      {"Error while parsing table header: expected ']', saw '\\n'",
       "Error while parsing table header: expected ']', saw '\\n'"},
      {"Error while parsing value: expected space or tab, saw '\\u0001'",
       "Error while parsing value: expected space or tab, saw '\\u0001'"},
      {"Error while parsing inline table: expected key or closing '}', saw "
       "'='",
       "Error while parsing inline table: expected key or closing '}', saw "
       "'='"},
      {"Error while parsing key-value pair: expected '=', saw '''",
       "Error while parsing key-value pair: expected '=', saw a single quote"},
      {"Error while parsing boolean: expected 'true', saw 'tsk-SECRET'",
       "Error while parsing boolean: expected 'true', saw other text"},
      {"Error while parsing floating-point: expected 'inf', saw 'inx'",
       "Error while parsing floating-point: expected 'inf', saw other text"},
      {"Error while parsing x: saw ''", "Error while parsing x: saw nothing"},
      // Redefined and inserted keys.
      {"Error while parsing key-value pair: cannot redefine existing string "
       "'api_key'",
       "Error while parsing key-value pair: cannot redefine existing string"},
      {"Error while parsing key-value pair: cannot redefine existing integer "
       "''sksk-SECRET' '",
       "Error while parsing key-value pair: cannot redefine existing integer"},
      {"Error while parsing table header: cannot redefine existing table "
       "'sk-SECRET'",
       "Error while parsing table header: cannot redefine existing table"},
      {"Error while parsing table header: cannot redefine existing string "
       "'printer.api_key' as table",
       "Error while parsing table header: cannot redefine existing string as "
       "table"},
      {"Error while parsing table header: cannot redefine existing string "
       "'a' as array-of-tables",
       "Error while parsing table header: cannot redefine existing string as "
       "array-of-tables"},
      {"Error while parsing key-value pair: cannot redefine existing table as "
       "dotted key-value pair",
       "Error while parsing key-value pair: cannot redefine existing table as "
       "dotted key-value pair"},
      {"Error while parsing key-value pair: cannot insert 'a.sk-SECRET' into "
       "existing inline table",
       "Error while parsing key-value pair: cannot insert a key into existing "
       "inline table"},
      // Numbers and escapes.
      {"Error while parsing decimal integer: '123456789012345678901234' is not "
       "representable in 64 bits",
       "Error while parsing decimal integer: the number is not representable "
       "in 64 bits"},
      {"Error while parsing hexadecimal integer: '0x7fffffffffffffffff' is not "
       "representable in 64 bits",
       "Error while parsing hexadecimal integer: the number is not "
       "representable in 64 bits"},
      {"Error while parsing floating-point: '1e999999' could not be "
       "interpreted as a value",
       "Error while parsing floating-point: the number could not be "
       "interpreted as a value"},
      {"Error while parsing floating-point: an unspecified error occurred "
       "while trying to interpret '1.5' as a value",
       "Error while parsing floating-point: an unspecified error occurred "
       "while trying to interpret the number as a value"},
      {"Error while parsing string: unknown escape sequence '\\S'",
       "Error while parsing string: unknown escape sequence"},
      // Messages without document text pass unchanged.
      {"Error while parsing string: encountered end-of-file",
       "Error while parsing string: encountered end-of-file"},
      {"Error while parsing date: expected month between 1 and 12 "
       "(inclusive), saw 13",
       "Error while parsing date: expected month between 1 and 12 "
       "(inclusive), saw 13"},
      {"Error while parsing date-time: expected space, 'T' or 't', saw 'q'",
       "Error while parsing date-time: expected space, 'T' or 't', saw a "
       "letter"},
      {"Error while parsing string: escape sequence '\\e' is not supported in "
       "TOML 1.0.0 and earlier",
       "Error while parsing string: escape sequence '\\e' is not supported in "
       "TOML 1.0.0 and earlier"},
      // Shapes not known above: quoted text that is not one of the reader's
      // own literals goes, and so does everything after an unmatched quote.
      {"Error while parsing x: cannot frob 'sk-SECRET' here",
       "Error while parsing x: cannot frob <redacted> here"},
      {"Error while parsing x: 'sk' and 'false' and '\xC3\xA9'",
       "Error while parsing x: 'sk' and 'false' and <redacted>"},
      {"Error while parsing x: unmatched 'sk-SECRET",
       "Error while parsing x: unmatched <redacted>"},
  };
  // EXPECT_EQ does not end the test on a mismatch, so one run reports every row that differs. The
  // input is added to the failure message to tell which row it was, and it appears there
  // unredacted, so rows must hold invented keys only.
  for (const auto& c : cases)
    EXPECT_EQ(redact_toml_message(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vandrel
