/*
 * Feeds TOML texts held in memory to decode_config and checks either the printer's three strings
 * or the failure that comes back; no file is opened. Most tests are tables of cases run by a loop
 * that prints the offending text or case name, so a new case is one more row. Failure tables that
 * need message, key path and byte range go through one shared helper, while line, column and key
 * listings, invalid UTF-8 and the secrecy of reports have loops of their own. The tests share only
 * constants and that helper, so they can run in any order.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vandrel {
namespace {

// The one result that each accepted notation has to give; a row added to the first test must spell
// these same three strings.
const Printer kPrinter{"prusa-mk4", "sk-1", "127.0.0.1:8080"};

// Two decoding paths are covered. For a table, keys that match no field, such as nozzle or the
// sub-table notes, are passed over wherever they stand. For an array, position decides and reading
// ends after the third element, so a fourth of another type does no harm. A header like
// [printer.notes] may come before [printer], since it only creates the outer table implicitly.
TEST(DecodeConfigTest, EveryFormOfPrinterGivesTheSameConfig) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"table", R"([printer]
model = "prusa-mk4"
api_key = "sk-1"
ip_addr = "127.0.0.1:8080"
)"},
      {"table in another key order", R"([printer]
ip_addr = "127.0.0.1:8080"
api_key = "sk-1"
model = "prusa-mk4"
)"},
      {"table among other keys and tables", R"(title = "shop"
[owner]
name = "lab"
[printer]
model = "prusa-mk4"
nozzle = 0.4
api_key = "sk-1"
extra = { x = [1, 2] }
ip_addr = "127.0.0.1:8080"
[printer.notes]
text = "left out"
[[jobs]]
id = 1
)"},
      {"dotted keys", R"(printer.model = "prusa-mk4"
other = 1
printer.api_key = "sk-1"
printer.ip_addr = "127.0.0.1:8080"
)"},
      {"inline table",
       R"(printer = { model = "prusa-mk4", api_key = "sk-1", ip_addr = "127.0.0.1:8080" })"},
      {"array of three strings",
       R"(printer = ["prusa-mk4", "sk-1", "127.0.0.1:8080"])"},
      {"array of four, the fourth not a string",
       R"(printer = ["prusa-mk4", "sk-1", "127.0.0.1:8080", { x = 1 }])"},
      {"other string notations and quoted keys", R"([printer]
"model" = 'prusa-mk4'
'api_key' = """sk-1"""
ip_addr = '''127.0.0.1:8080'''
)"},
      {"sub-table declared first", R"([printer.notes]
text = "x"
[printer]
model = "prusa-mk4"
api_key = "sk-1"
ip_addr = "127.0.0.1:8080"
)"},
      {"byte order mark and CRLF line ends",
       "\xEF\xBB\xBF[printer]\r\nmodel = \"prusa-mk4\"\r\napi_key = "
       "\"sk-1\"\r\nip_addr = \"127.0.0.1:8080\"\r\n"},
  };
  for (const auto& c : cases) {
    Result<Config> config = decode_config(c.text);
    // An assertion rather than an expectation, because the lines below read the config, which a
    // failed result does not hold. It ends the whole test, so later rows do not run after the
    // first refused form.
    ASSERT_TRUE(config) << c.name << ": " << config.error().to_string();
    EXPECT_EQ(config->printer.model, kPrinter.model) << c.name;
    EXPECT_EQ(config->printer.api_key, kPrinter.api_key) << c.name;
    EXPECT_EQ(config->printer.ip_addr, kPrinter.ip_addr) << c.name;
  }
}

// Strings are neither trimmed, nor changed in case, nor refused when empty. The whole text goes
// through CodePointSwap before toml++ reads it, and each decoded string goes through the same swap
// again, so applying it twice has to give back the original characters. In the raw literals the
// backslash escapes belong to TOML and are resolved by the reader, not by C++.
TEST(DecodeConfigTest, TakesTheStringsUnchanged) {
  const struct {
    std::string text;
    // The expected strings may hold a NUL. The key with controls is therefore built with its
    // length, 3 + 1 + 4 + 1 + 8 + 1 = 18 bytes, as a plain literal would end before the NUL and
    // the comparison would fail.
    Printer printer;
  } cases[] = {
      {R"(printer = ["", "", ""])", {"", "", ""}},
      {R"(printer = [" Prusa-MK4 ", "key\nwith\tcontrols\u0000", "caf\u00e9"])",
       {" Prusa-MK4 ", std::string("key\nwith\tcontrols\0", 18),
        "caf\xC3\xA9"}},
      {"printer = ['''\nmulti\nline''', 'C:\\path', \"\\\"q\\\"\"]",
       {"multi\nline", "C:\\path", "\"q\""}},
      // A line-ending backslash skips the line break and the blanks after it,
      // up to the first character that is not blank, here a non-ASCII one.
      {"printer = [\"\"\"\\\n  \xC2\xA7 m\"\"\", \"k\", \"i\"]",
       {"\xC2\xA7 m", "k", "i"}},
      // Characters that the reader is kept from (see toml_code_point_swap.h)
      // beside the ones they would be swapped for.
      {"printer = [\"\xC3\xA9\xD2\x9A\xD2\x9B\", '\xE3\x80\x81\xE4\xB8\x80', "
       "'\xEF\xB8\x90']",
       {"\xC3\xA9\xD2\x9A\xD2\x9B", "\xE3\x80\x81\xE4\xB8\x80",
        "\xEF\xB8\x90"}},
  };
  for (const auto& c : cases) {
    Result<Config> config = decode_config(c.text);
    ASSERT_TRUE(config) << c.text << ": " << config.error().to_string();
    EXPECT_EQ(config->printer.model, c.printer.model) << c.text;
    EXPECT_EQ(config->printer.api_key, c.printer.api_key) << c.text;
    EXPECT_EQ(config->printer.ip_addr, c.printer.ip_addr) << c.text;
  }
}

struct FailureCase {
  std::string text;
  std::string message;
  // The path from the root to the value at fault, with array positions as decimal text, such as
  // "printer", "1". It is empty for syntax errors and when printer itself is absent.
  std::vector<std::string> key_path;
  // Byte offsets into the text as given, the end exclusive. In "[printer]\nmodel = 1\n" the header
  // line takes 10 bytes and "model = " 8 more, so the value 1 is the range 18 to 19.
  std::size_t begin;
  std::size_t end;
};

// The return type has to be void, because a fatal assertion returns from the function it stands
// in. Such a failure leaves only this helper, so a test that did more after the call would carry
// on.
void expect_toml_failures(const std::vector<FailureCase>& cases) {
  for (const auto& c : cases) {
    Result<Config> config = decode_config(c.text);
    ASSERT_FALSE(config) << c.text;
    const TomlFailure* failure = config.error().toml_failure();
    // The pointer is checked before its fields are read, so that a failure of another kind is
    // printed instead of crashing the test.
    ASSERT_NE(failure, nullptr) << c.text << ": " << config.error().to_string();
    EXPECT_EQ(failure->message, c.message) << c.text;
    EXPECT_EQ(failure->key_path, c.key_path) << c.text;
    EXPECT_EQ(failure->begin, c.begin) << c.text;
    EXPECT_EQ(failure->end, c.end) << c.text;
  }
}

// Which field is named follows the fixed order model, api_key, ip_addr, not the order of the file:
// with ip_addr and model present, api_key is reported. The range is that of the table lacking the
// field: the whole text for the root, the header for [printer], the first key for dotted keys, and
// the braces for an inline table, here 16 to 33.
TEST(DecodeConfigTest, ReportsTheFirstMissingField) {
  expect_toml_failures({
      {"", "missing field `printer`", {}, 0, 0},
      {"\n# only a comment\n", "missing field `printer`", {}, 0, 18},
      {"[other]\nprinter = \"x\"\n", "missing field `printer`", {}, 0, 22},
      {"[printer]\n", "missing field `model`", {"printer"}, 0, 9},
      {"[printer]\nModel = \"prusa-mk4\"\napi_key = \"k\"\nip_addr = \"i\"\n",
       "missing field `model`",
       {"printer"},
       0,
       9},
      {"[printer]\nip_addr = \"i\"\nmodel = \"m\"\n",
       "missing field `api_key`",
       {"printer"},
       0,
       9},
      {"printer.model = \"m\"\nprinter.api_key = \"k\"\n",
       "missing field `ip_addr`",
       {"printer"},
       0,
       7},
      {"x = 1\nprinter = { api_key = \"k\" }\n",
       "missing field `model`",
       {"printer"},
       16,
       33},
  });
}

// A failure says, for a person, where it is (line and column) and, for a
// missing member, which one and the keys that are there instead.
TEST(DecodeConfigTest, FailuresSayWhereAndWhatIsThere) {
  using Key = TomlFailure::Key;
  const struct {
    std::string text;
    std::size_t line;
    std::size_t column;
    std::string missing;
    std::vector<Key> keys_there;
  } cases[] = {
      {"[printer]\nmodel = \"m\"\napi-key = \"k2\"\nip_addr = \"i\"\n",
       1,
       1,
       "api_key",
       {{"model", 2}, {"api-key", 3}, {"ip_addr", 4}}},
      {"# a printer\n[Printer]\nmodel = \"m\"\n",
       1,
       1,
       "printer",
       {{"Printer", 2}}},
      {"[printer]\nmodel = \"m\"\napi_key = k2\n", 3, 11, "", {}},
      {"[printer]\nip_addr = 127.0.0.1\n", 2, 16, "", {}},
      {"\xEF\xBB\xBF\xC3\xA9 = 1\n", 1, 1, "", {}},
      {"a = 1\nb = " + std::string(2000, '[') + "\n", 2, 1004, "", {}},
  };
  for (const auto& c : cases) {
    const Result<Config> config = decode_config(c.text);
    ASSERT_FALSE(config) << c.text;
    const TomlFailure* failure = config.error().toml_failure();
    ASSERT_NE(failure, nullptr) << c.text;
    EXPECT_EQ(failure->line, c.line) << c.text;
    EXPECT_EQ(failure->column, c.column) << c.text;
    EXPECT_EQ(failure->missing, c.missing) << c.text;
    EXPECT_EQ(failure->keys_there, c.keys_there) << c.text;
  }
}

// The expected words depend on the level: printer itself may be a table or an array, its members
// only strings. Decoding stops at the first wrong type, so the first row names model although
// api_key is wrong too and ip_addr is absent; sorted by key, api_key would have come first. The
// range covers the value alone, or the header where a header made the table.
TEST(DecodeConfigTest, ReportsAValueOfTheWrongType) {
  expect_toml_failures({
      // The keys are visited in the order of the document, not the reader's
      // sorted order, and a wrong type is found before a missing field.
      {"[printer]\nmodel = 1\napi_key = 2\n",
       "invalid type: integer, expected a string",
       {"printer", "model"},
       18,
       19},
      {"[printer]\nip_addr = true\napi_key = 2\n",
       "invalid type: boolean, expected a string",
       {"printer", "ip_addr"},
       20,
       24},
      {"[printer]\nmodel = \"m\"\napi_key = 1.5\n",
       "invalid type: float, expected a string",
       {"printer", "api_key"},
       32,
       35},
      {"printer = { model = 1979-05-27T07:32:00Z }",
       "invalid type: date-time, expected a string",
       {"printer", "model"},
       20,
       40},
      {"printer = { model = 07:32:00 }",
       "invalid type: time, expected a string",
       {"printer", "model"},
       20,
       28},
      {"printer.model = [\"prusa-mk4\"]",
       "invalid type: array, expected a string",
       {"printer", "model"},
       16,
       29},
      {"[printer]\nmodel = { name = \"prusa-mk4\" }\n",
       "invalid type: table, expected a string",
       {"printer", "model"},
       18,
       40},
      {"[printer.model]\n",
       "invalid type: table, expected a string",
       {"printer", "model"},
       0,
       15},
      {"printer = \"prusa-mk4\"\n",
       "invalid type: string, expected struct Printer",
       {"printer"},
       10,
       21},
      {"printer = 4\n",
       "invalid type: integer, expected struct Printer",
       {"printer"},
       10,
       11},
      {"printer = -0.5\n",
       "invalid type: float, expected struct Printer",
       {"printer"},
       10,
       14},
      {"printer = false\n",
       "invalid type: boolean, expected struct Printer",
       {"printer"},
       10,
       15},
      {"printer = 2024-01-31\n",
       "invalid type: date, expected struct Printer",
       {"printer"},
       10,
       20},
  });
}

// The length is compared as each position is reached, not beforehand, and a length failure covers
// the whole array, brackets included. A [[printer]] header makes an array whose first element is a
// table, so it fails at position 0 as a wrong type, not as a short array.
TEST(DecodeConfigTest, ReportsAShortOrMistypedArray) {
  expect_toml_failures({
      {"printer = []\n",
       "invalid length 0, expected struct Printer with 3 elements",
       {"printer"},
       10,
       12},
      {"printer = [\"m\", \"k\"]\n",
       "invalid length 2, expected struct Printer with 3 elements",
       {"printer"},
       10,
       20},
      // Elements are decoded in turn, so a wrong type comes before the length.
      {"printer = [\"m\", 2]\n",
       "invalid type: integer, expected a string",
       {"printer", "1"},
       16,
       17},
      {"printer = [\"m\", \"k\", [\"i\"], 4]\n",
       "invalid type: array, expected a string",
       {"printer", "2"},
       21,
       26},
      {"[[printer]]\nmodel = \"m\"\n",
       "invalid type: table, expected a string",
       {"printer", "0"},
       0,
       11},
  });
}

// The range is one whole character, so it spans 2 or 3 bytes for a non-ASCII one and is empty at
// the end of the text, as in 9 to 9. Offsets do include a byte order mark: the x at offset 6 of "a
// = 1 x" becomes 9 behind it. Letters, digits and non-ASCII characters are named by kind, not
// quoted. The wording comes from toml++ and redact_toml_message together, so a change in either
// shows here.
TEST(DecodeConfigTest, ReportsSyntaxErrorsAtTheCharacterFound) {
  // The literal with the byte order mark is split before "a = 1 x" because a hex escape takes in
  // every hex digit that follows, and "a" is one.
  expect_toml_failures({
      {"[printer\n",
       "Error while parsing table header: expected ']', saw '\\n'",
       {},
       8,
       9},
      {"a = 1 x\n",
       "Error while parsing key-value pair: expected a comment or whitespace, "
       "saw a letter",
       {},
       6,
       7},
      {"a = [1, 2 3]\n",
       "Error while parsing array: expected comma or closing ']', saw a digit",
       {},
       10,
       11},
      {"a = 1\xC3\xA9\n",
       "Error while parsing decimal integer: expected digit, saw a non-ASCII "
       "character",
       {},
       5,
       7},
      {"\xC3\xA9 = 1\n",
       "Error while parsing root table: expected keys, tables, whitespace or "
       "comments, saw a non-ASCII character",
       {},
       0,
       2},
      {"[(a]\n",
       "Error while parsing key: expected bare key starting character or "
       "string delimiter, saw '('",
       {},
       1,
       2},
      {"a = 1 \xE2\xB1\xA0\n",
       "Error while parsing key-value pair: expected a comment or whitespace, "
       "saw a non-ASCII character",
       {},
       6,
       9},
      // The reader counts columns in characters: the "1" in column 10 is byte
      // 11.
      {"s = \"\xC3\xA9\xC3\xA9\" 1\n",
       "Error while parsing key-value pair: expected a comment or whitespace, "
       "saw a digit",
       {},
       11,
       12},
      {"\xEF\xBB\xBF"
       "a = 1 x",
       "Error while parsing key-value pair: expected a comment or whitespace, "
       "saw a letter",
       {},
       9,
       10},
      {"a = 'open\n",
       "Error while parsing literal string: control characters other than TAB "
       "(U+0009) are explicitly prohibited",
       {},
       9,
       10},
      {"a = \"open",
       "Error while parsing string: encountered end-of-file",
       {},
       9,
       9},
      {"a = 1\na = 2\n",
       "Error while parsing key-value pair: cannot redefine existing integer",
       {},
       10,
       11},
  });
}

TEST(DecodeConfigTest, InvalidUtf8IsAFileErrorWhereverItIs) {
  // In turn: a byte that UTF-8 never uses, an overlong form, an encoded surrogate, a sequence cut
  // off at the end of an otherwise complete configuration, and a lone continuation byte. The last
  // text is not TOML either, which shows that the encoding is checked before the reader runs.
  const std::string cases[] = {
      "# a comment \xFF\n[printer]\nmodel = \"prusa-mk4\"\n",
      "[printer]\nmodel = \"prusa-mk4\xC0\xAF\"\n",
      "\xED\xA0\x80 = 1\n",
      "[printer]\nmodel = \"m\"\napi_key = \"k\"\nip_addr = \"i\"\n\xE2\x82",
      "not toml at all \x80",
  };
  for (const auto& text : cases) {
    Result<Config> config = decode_config(text);
    ASSERT_FALSE(config) << text;
    EXPECT_EQ(config.error().to_string(),
              "FileError(invalid data: stream did not contain valid UTF-8)")
        << text;
  }
}

// Every report of a failing configuration leaves out the text of the file: no
// three characters of the API key in a row may appear in it.
TEST(DecodeConfigTest, ReportsNeverRepeatTheApiKey) {
  const std::string secret = "sk-SECRET-7f3a9";
  // The key stands as a value, a key name, a table name and part of a malformed number. Some texts
  // stop the reader, whose messages have to be redacted; others parse and fail in the decoder, for
  // a missing field, a wrong type or a short array.
  const std::string cases[] = {
      "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"" + secret + "\" x\n",
      "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"" + secret +
          "\"\nip_adr = \"127.0.0.1\"\n",
      "[printer]\napi_key = \"" + secret + "\"\napi_key = \"" + secret + "\"\n",
      "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"" + secret +
          "\nip_addr = \"127.0.0.1\"\n",
      "[printer]\nmodel = \"prusa-mk4\"\napi_key = '" + secret,
      "[printer]\napi_key = \"\"\"" + secret,
      "[printer]\nmodel = \"prusa-mk4\"\napi_key = " + secret + "\n",
      "[printer]\napi_key = t" + secret + "\n",
      "[printer]\napi_key = \"sk-\\SECRET-7f3a9\"\n",
      "[printer]\nmodel = " + secret + "\n",
      "[printer]\n" + secret + " = 1\n" + secret + " = 2\n",
      "[printer]\n'" + secret + "' = 1\n'" + secret + "' = 2\n",
      "[printer]\n" + secret + "\n",
      "[" + secret + "]\n[" + secret + "]\n",
      "[printer]\napi_key = \"" + secret + "\"\n[printer.api_key]\n",
      "a = {" + secret + " = 1}\na." + secret + " = 2\n",
      "printer = { api_key = \"" + secret + "\" }\nprinter.model = \"m\"\n",
      "printer = { api_key = \"" + secret + "\", model = 1 }\n",
      "printer = [\"m\", \"" + secret + "\"]\n",
      "printer = \"" + secret + "\"\n",
      "a = 1" + secret + "\n",
      "a = 0x" + secret + "\n",
  };
  for (const auto& text : cases) {
    Result<Config> config = decode_config(text);
    ASSERT_FALSE(config) << text;
    const std::string report = config.error().to_string();
    // Slides a window of three over the 15 characters of the key, starting at 0 to 12. Adding 3 on
    // the left avoids an unsigned subtraction that would wrap for a key shorter than three.
    for (std::size_t i = 0; i + 3 <= secret.size(); ++i) {
      EXPECT_EQ(report.find(secret.substr(i, 3)), std::string::npos)
          << report << "\nfor " << text;
    }
  }
}

}  // namespace
}  // namespace vandrel
