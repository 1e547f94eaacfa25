/*
 * Runs both reply decoders over tables of literal JSON texts, where a row pairs an input with the
 * record or the failure it must give. Successful rows are checked to hold a value before their
 * members are read; failing rows are mostly turned into one line of text by a shared helper, so
 * that message, line and column are compared together. Another table looks into the failure record
 * itself, for the fields that describe a missing member. The last test builds its inputs in code,
 * because they are a hundred thousand brackets deep. The tests share no mutable state and can run
 * in any order.
 */
#include "printer/records.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "printer_fixtures.h"

namespace vandrel {
namespace {

using namespace std::string_literals;

// Expected where a number fits a double but rounds past the largest float: 1e39 decodes to
// infinity, while 1e400, too large even for a double, is a failure.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives the raw representation, so that a comparison sees the sign of zero. As floats 0.0f ==
// -0.0f holds, but their bits are 0x00000000 and 0x80000000.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Returns the diagnostic description of a JsonError, or a note that the
// decoding did not fail with one.
template <typename T>
std::string failure_text(const Result<T>& result) {
  // An unexpected success becomes text too, so a failure test that decodes after all shows a
  // readable mismatch instead of asking a successful result for its error.
  if (result) return "(no failure)";
  // json_failure() is null for an error of another kind, so this check has to come before the
  // dereference below.
  if (result.error().json_failure() == nullptr) return "(not a JsonError)";
  return result.error().json_failure()->to_string();
}

// The printer's reply to GET /api/printer, compact, with the keys that the
// decoder skips.
constexpr const char* kPrinterReply =
    R"({"telemetry":{"temp-bed":41.9,"temp-nozzle":47.8,"print-speed":100,)"
    R"("z-height":1.8,"material":"PLA"},"temperature":{"tool0":{"actual":47.8,)"
    R"("target":210.1,"display":0.0,"offset":0},"bed":{"actual":41.9,)"
    R"("target":60.5,"offset":0}},"state":{"text":"Operational","flags":{)"
    R"("operational":true,"paused":false,"printing":false,"cancelling":false,)"
    R"("pausing":false,"sdReady":false,"error":false,"closedOrError":false,)"
    R"("ready":true,"busy":false}}})";

// A record may be written as an object, with its keys in any order, or as an array, whose elements
// follow the order of the struct's members. The two forms mix freely between levels:
// [{"temp-nozzle":215.5,"temp-bed":60},{"text":"Idle"}] has an array outside and objects inside,
// and gives a bed of 60 and a nozzle of 215.5.
TEST(ParseInfoTest, DecodesObjectAndArrayForms) {
  const struct {
    // The whole reply, not a fragment, since the decoder takes nothing but whitespace around the
    // one value.
    std::string text;
    float temp_bed;
    float temp_nozzle;
    std::string state;
  } cases[] = {
      {R"({"telemetry":{"temp-bed":60,"temp-nozzle":215.5},)"
       R"("state":{"text":"Idle"}})",
       60, 215.5f, "Idle"},
      {kPrinterReply, 41.9f, 47.8f, "Operational"},
      {R"([[60,215.5],["Idle"]])", 60, 215.5f, "Idle"},
      {R"([{"temp-nozzle":215.5,"temp-bed":60},{"text":"Idle"}])", 60, 215.5f,
       "Idle"},
      {R"({"state":["Printing"],"telemetry":[21.3,0.1]})", 21.3f, 0.1f,
       "Printing"},
      // Unknown keys at every level, repeated, with values of any kind.
      {R"({"x":null,"telemetry":{"temp-bed":60,"temp-chamber":30,)"
       R"("temp-nozzle":215.5},"state":{"flags":{"a":[1,{"b":[]}]},)"
       R"("text":"Idle","flags":"again"},"x":[[[]]],"y":"\u00e9"})",
       60, 215.5f, "Idle"},
      // Keys are compared after their escapes are decoded.
      {R"({"t\u0065lemetry":{"temp\u002dbed":1,"temp-nozzle":2},)"
       R"("st\u0061te":{"text":"Idle"}})",
       1, 2, "Idle"},
      // JSON whitespace around and between the tokens.
      {" \t\r\n{ \"telemetry\" :\n[ 1 ,\t2 ] , \"state\":{\"text\":\"\"} }"
       "\r\n \t",
       1, 2, ""},
  };
  for (const auto& c : cases) {
    const Result<Info> info = parse_info(c.text);
    // An ASSERT leaves the whole test, so later rows don't run after a failed decode. It must stay
    // ahead of the member reads, which need a decoded value.
    ASSERT_TRUE(info) << c.text << ": " << failure_text(info);
    // Exact equality is right here: the decoded number and the float literal in the table must
    // round to the same float, so no tolerance is needed.
    EXPECT_EQ(info->telemetry.temp_bed, c.temp_bed) << c.text;
    EXPECT_EQ(info->telemetry.temp_nozzle, c.temp_nozzle) << c.text;
    EXPECT_EQ(info->state.text, c.state) << c.text;
  }
}

// Pins down rounding, underflow and the sign of zero. 16777217 is 2^24 + 1, halfway between two
// floats, and goes to the even one, 16777216. 3.4028235677973366e38 is halfway between the largest
// float and 2^128 and goes to infinity, while the double just below it still gives the largest
// float. Numbers too small for a float, or even for a double, become zero with their sign kept and
// are not failures.
TEST(ParseInfoTest, ReadsNumbersAsIntegerOrDoubleThenRoundsToFloat) {
  const struct {
    // Pasted into the reply unquoted, so it has to be a complete JSON number; a string this long
    // is possible too, as in the row with 400 zeros after the point.
    std::string number;
    // The exact float, sign of zero included. For the row of 2^60 + 2^36 + 1, floats near 2^60 are
    // 2^37 apart, so 2^36 is the halfway point and the final 1 decides. Doubles there are 256
    // apart and would lose that 1.
    float value;
  } cases[] = {
      {"60", 60},
      {"-12", -12},
      {"215.5", 215.5f},
      {"2.5e+1", 25},
      {"1E2", 100},
      {"0", 0.0f},
      {"-0", -0.0f},
      {"-0.0", -0.0f},
      {"-0e5", -0.0f},
      {"16777217", 16777216},
      // Read as an integer, 2^60 + 2^36 + 1 rounds up; through a double it
      // would tie and round down to 2^60.
      {"1152921573326323713", 0x1.000002p60f},
      {"18446744073709551615", 0x1p64f},
      {"18446744073709551616", 0x1p64f},
      {"-9223372036854775808", -0x1p63f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"3.4028235677973362e38", std::numeric_limits<float>::max()},
      {"3.4028235677973366e38", kInf},
      {"1e39", kInf},
      {"-1e39", -kInf},
      {"1e308", kInf},
      {"1.4e-45", std::numeric_limits<float>::denorm_min()},
      {"1e-46", 0.0f},
      {"-1e-46", -0.0f},
      {"1e-400", 0.0f},
      {"-1e-400", -0.0f},
      {"1e-99999999999999999999", 0.0f},
      {"0." + std::string(400, '0') + "1e400", 0.1f},
  };
  for (const auto& c : cases) {
    // The other members are given plain valid values, so a failed decode can be blamed on the
    // number under test.
    const std::string text = R"({"telemetry":{"temp-bed":)" + c.number +
                             R"(,"temp-nozzle":0},"state":{"text":""}})";
    const Result<Info> info = parse_info(text);
    ASSERT_TRUE(info) << c.number << ": " << failure_text(info);
    // Compared as bits because EXPECT_EQ on the floats would let 0.0f pass for -0.0f; the float
    // itself is printed to make a mismatch readable.
    EXPECT_EQ(bits(info->telemetry.temp_bed), bits(c.value))
        << c.number << " gave " << info->telemetry.temp_bed;
  }
}

TEST(ParseInfoTest, DecodesEveryStringEscape) {
  const struct {
    // The JSON string with its quotes, in raw literals where the backslashes must reach the
    // decoder.
    std::string json;
    std::string text;
  } cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xf4\x8f\xbf\xbf"},
      {R"("a\u0000b")", "a\0b"s},
      {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    const std::string text = R"([[1,2],{"text":)" + c.json + R"(}])";
    const Result<Info> info = parse_info(text);
    ASSERT_TRUE(info) << c.json << ": " << failure_text(info);
    EXPECT_EQ(info->state.text, c.text) << c.json;
  }
}

// The first failure in reading order is the one reported: in the row with "Temp-Bed" the empty
// state lacks its text as well, but telemetry closes first. Key matching is case-sensitive, which
// is why temp-bed counts as missing there. Skipped values are still checked, so a lone surrogate
// in a key below the unknown "x" fails the reply.
TEST(ParseInfoTest, FailuresSayWhatAndWhere) {
  const struct {
    // Rows with a zero byte carry the s suffix, without which the text would end at that byte and
    // test something else.
    std::string text;
    // Columns start at 1. A missing field is placed at the closing brace, a duplicate at the end
    // of the repeated key. A wrong type is placed at the last character of a scalar, so null alone
    // gives column 4, but at the opening bracket of a map or sequence. A number out of range is
    // placed at its first character, and an early end one past the last character, so "{" gives
    // column 2. Characters are counted, not bytes: in {"été": x} the x is at column 9, though it
    // is the eleventh byte.
    std::string failure;
  } cases[] = {
      // Records.
      {"{}", "missing field `telemetry` at line 1 column 2"},
      {R"({"state":{"text":"Idle"}})",
       "missing field `telemetry` at line 1 column 25"},
      {R"({"telemetry":{},"state":{"text":"Idle"}})",
       "missing field `temp-bed` at line 1 column 15"},
      {R"({"telemetry":{"temp-nozzle":1},"state":{"text":"Idle"}})",
       "missing field `temp-bed` at line 1 column 30"},
      {R"({"telemetry":{"Temp-Bed":1,"temp-nozzle":1},"state":{}})",
       "missing field `temp-bed` at line 1 column 43"},
      {R"({"telemetry":[1,2],"state":{"text":"a"},"state":{"text":"b"}})",
       "duplicate field `state` at line 1 column 47"},
      {R"({"telemetry":{"temp-bed":1,"temp-bed":1}})",
       "duplicate field `temp-bed` at line 1 column 37"},
      {"[[60,215.5]]",
       "invalid length 1, expected struct Info with 2 elements at line 1 "
       "column 12"},
      {"[]",
       "invalid length 0, expected struct Info with 2 elements at line 1 "
       "column 2"},
      {"[[60],[\"Idle\"]]",
       "invalid length 1, expected struct Telemetry with 2 elements at line 1 "
       "column 5"},
      {"[[60,215.5],[]]",
       "invalid length 0, expected struct State with 1 element at line 1 "
       "column 14"},
      {R"([[60,215.5],["Idle"],"extra"])",
       "trailing characters at line 1 column 28"},
      {R"([[60,215.5,0],["Idle"]])", "trailing characters at line 1 column 12"},
      {R"([[60,215.5],["Idle",{}]])",
       "trailing characters at line 1 column 21"},
      {R"("Idle")",
       "invalid type: string \"Idle\", expected struct Info at line 1 column "
       "6"},
      {"null", "invalid type: null, expected struct Info at line 1 column 4"},
      {"true",
       "invalid type: boolean `true`, expected struct Info at line 1 column 4"},
      {"-2.5e1",
       "invalid type: number `-2.5e1`, expected struct Info at line 1 column "
       "6"},
      {R"({"telemetry":"a\"b"})",
       "invalid type: string \"a\\\"b\", expected struct Telemetry at line 1 "
       "column 19"},
      {"[[1,2],5]",
       "invalid type: number `5`, expected struct State at line 1 column 8"},
      // Member values.
      {R"({"telemetry":{"temp-bed":"60","temp-nozzle":1}})",
       "invalid type: string \"60\", expected a 32-bit float at line 1 column "
       "29"},
      {R"({"telemetry":{"temp-bed":null,"temp-nozzle":1}})",
       "invalid type: null, expected a 32-bit float at line 1 column 29"},
      {"[[false,1],[\"Idle\"]]",
       "invalid type: boolean `false`, expected a 32-bit float at line 1 "
       "column 7"},
      {"[[{},1],[\"Idle\"]]",
       "invalid type: map, expected a 32-bit float at line 1 column 3"},
      {"[[1,2],[null]]",
       "invalid type: null, expected a string at line 1 column 12"},
      {"[[1,2],[7]]",
       "invalid type: number `7`, expected a string at line 1 column 9"},
      // A long value is shown by its start only, cut at a character boundary.
      {"[[\"" + std::string(63, 'x') + "\u00e9tail\",1],[\"Idle\"]]",
       "invalid type: string \"" + std::string(63, 'x') +
           "\"..., expected a 32-bit float at line 1 column 72"},
      {"[[1,2],[[\"Idle\"]]]",
       "invalid type: sequence, expected a string at line 1 column 9"},
      // Numbers.
      {R"({"telemetry":{"temp-bed":1e400}})",
       "number out of range at line 1 column 26"},
      {R"({"telemetry":{"temp-bed":-1e400}})",
       "number out of range at line 1 column 26"},
      {R"({"telemetry":{"temp-bed":10e308}})",
       "number out of range at line 1 column 26"},
      {"[[1.8e308,0],[\"\"]]", "number out of range at line 1 column 3"},
      {"[[1" + std::string(400, '0') + ",0],[\"\"]]",
       "number out of range at line 1 column 3"},
      {"[[01,2],[\"\"]]", "expected `,` or `]` at line 1 column 4"},
      {"[[1.,2],[\"\"]]", "invalid number at line 1 column 5"},
      {"[[1e,2],[\"\"]]", "invalid number at line 1 column 5"},
      {"[[-,2],[\"\"]]", "expected value at line 1 column 4"},
      {"[[+1,2],[\"\"]]", "expected value at line 1 column 3"},
      {"[[.5,2],[\"\"]]", "expected value at line 1 column 3"},
      {"[[NaN,2],[\"\"]]", "expected value at line 1 column 3"},
      {"[[Infinity,2],[\"\"]]", "expected value at line 1 column 3"},
      // Strings.
      {R"([[1,2],["\udc00"]])",
       "unpaired surrogate in \\u escape at line 1 column 16"},
      {R"([[1,2],["\ud800"]])",
       "unpaired surrogate in \\u escape at line 1 column 10"},
      {R"([[1,2],["\ud800\u0041"]])",
       "unpaired surrogate in \\u escape at line 1 column 10"},
      {R"({"x":{"\udfff":1},"telemetry":[1,2],"state":["Idle"]})",
       "unpaired surrogate in \\u escape at line 1 column 14"},
      {R"([[1,2],["\x"]])", "invalid escape at line 1 column 10"},
      {R"([[1,2],["\u12g4"]])", "invalid \\u escape at line 1 column 10"},
      {"[[1,2],[\"a\tb\"]]",
       "control character (\\u0000-\\u001F) found while parsing a string at "
       "line 1 column 11"},
      {"[[1,2],[\"a\0b\"]]"s,
       "control character (\\u0000-\\u001F) found while parsing a string at "
       "line 1 column 11"},
      {"[[1,2],[\"a\xff\"]]", "invalid UTF-8 in string at line 1 column 11"},
      {"[[1,2],[\"\xed\xa0\x80\"]]",
       "invalid UTF-8 in string at line 1 column 10"},
      {"[[1,2],[\"\xc3\"]]", "invalid UTF-8 in string at line 1 column 10"},
      // Syntax, trailing characters and the end of the text.
      {"", "EOF while parsing a value at line 1 column 1"},
      {" \n\t", "EOF while parsing a value at line 2 column 2"},
      {"{", "EOF while parsing an object at line 1 column 2"},
      {R"({"telemetry")", "EOF while parsing an object at line 1 column 13"},
      {R"({"telemetry":)", "EOF while parsing a value at line 1 column 14"},
      {R"({"telemetry":[1)", "EOF while parsing a list at line 1 column 16"},
      {R"({"telemetry":[1,2],"state":["Idle)",
       "EOF while parsing a string at line 1 column 34"},
      {R"({"telemetry" 1})", "expected `:` at line 1 column 14"},
      {R"({"telemetry":[1,2] "state"})",
       "expected `,` or `}` at line 1 column 20"},
      {R"({"telemetry":[1 2]})", "expected `,` or `]` at line 1 column 17"},
      {"{,}", "key must be a string at line 1 column 2"},
      {R"({"telemetry":[1,2],})", "key must be a string at line 1 column 20"},
      {"[[1,2,],[\"\"]]", "expected value at line 1 column 7"},
      {R"({"x":tru})", "expected value at line 1 column 9"},
      {R"({"x":nul)", "EOF while parsing a value at line 1 column 9"},
      {"\xef\xbb\xbf[[1,2],[\"\"]]", "expected value at line 1 column 1"},
      {"[[1,2],[\"\"]]}", "trailing characters at line 1 column 13"},
      {"[[1,2],[\"\"]] x", "trailing characters at line 1 column 14"},
      {"[[1,2],[\"\"]]\f", "trailing characters at line 1 column 13"},
      {"[[1,2],[\"\"]]\0"s, "trailing characters at line 1 column 13"},
      {"[[1,2],[\"\"]] \0 "s, "trailing characters at line 1 column 14"},
      {"\0[[1,2],[\"\"]]"s, "expected value at line 1 column 1"},
      {"[[1,2],[\"\"]\0]"s, "expected `,` or `]` at line 1 column 12"},
      // Lines, and columns counted in characters.
      {"{\n  \"telemetry\": {\"temp-bed\": 60, \"temp-nozzle\": 215.5},\n"
       "  \"state\": {\"text\": null}\n}\n",
       "invalid type: null, expected a string at line 3 column 24"},
      {"{\r\n\"telemetry\":[1,2],\r\n\"state\":{}\r\n}",
       "missing field `text` at line 3 column 10"},
      {"{\"\xc3\xa9t\xc3\xa9\": x}", "expected value at line 1 column 9"},
  };
  for (const auto& c : cases) {
    // Goes through failure_text, so a row that decodes is reported as "(no failure)" and the
    // remaining rows still run.
    EXPECT_EQ(failure_text(parse_info(c.text)), c.failure) << c.text;
  }
}

// An empty list is a valid reply, in both forms: in "[[]]" the outer array is the record and the
// inner one its storage_list. Elements may differ in form within one list, and their order is
// kept.
TEST(ParseStorageInfoTest, DecodesTheList) {
  const struct {
    std::string text;
    // Path first, then name, the order that the array form of a storage uses as well.
    std::vector<std::pair<std::string, std::string>> storages;
  } cases[] = {
      {std::string(testing::kUsbStorage), {{"/usb/", "usb"}}},
      {R"({"storage_list":[]})", {}},
      {"[[]]", {}},
      {R"({"storage_list":[["/usb/","usb"],{"name":"Internal",)"
       R"("path":"/flash/","free":null}],"free_space":1})",
       {{"/usb/", "usb"}, {"/flash/", "Internal"}}},
      {R"({"storage_list":[{"path":"","name":"a\tb\nc"}]})", {{"", "a\tb\nc"}}},
  };
  for (const auto& c : cases) {
    const Result<StorageInfo> info = parse_storage_info(c.text);
    ASSERT_TRUE(info) << c.text << ": " << failure_text(info);
    // Copied into pairs because Storage defines no equality operator; comparing whole vectors then
    // checks the count, the order and both strings at once.
    std::vector<std::pair<std::string, std::string>> storages;
    for (const Storage& storage : info->storage_list) {
      storages.emplace_back(storage.path, storage.name);
    }
    EXPECT_EQ(storages, c.storages) << c.text;
  }
}

// "available" and "read_only" are taken when they are true or false; any
// other value is skipped, and never fails the reply.
TEST(ParseStorageInfoTest, TakesTheFlagsThatSayWhetherAStorageTakesFiles) {
  const struct {
    std::string storage;
    // nullopt means that the reply gave no usable answer, which is different from false. The
    // number 1 and the string "no" are not converted, so they leave the member empty.
    std::optional<bool> available;
    std::optional<bool> read_only;
  } cases[] = {
      {R"({"path":"/usb/","name":"usb"})", std::nullopt, std::nullopt},
      {R"({"path":"/usb/","name":"usb","available":false,"read_only":true})",
       false, true},
      {R"({"available":true,"path":"/usb/","read_only":false,"name":"usb"})",
       true, false},
      {R"({"path":"/usb/","name":"usb","available":"no","read_only":{"a":[]}})",
       std::nullopt, std::nullopt},
      {R"({"path":"/usb/","name":"usb","available":null,"read_only":1})",
       std::nullopt, std::nullopt},
      {R"(["/usb/","usb"])", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The storage goes in as the single element of the list, in either its object or its array
    // form.
    const std::string text = R"({"storage_list":[)" + c.storage + "]}";
    const Result<StorageInfo> info = parse_storage_info(text);
    ASSERT_TRUE(info) << text << ": " << failure_text(info);
    // Has to hold before element 0 is read below, since indexing an empty vector is undefined.
    ASSERT_EQ(info->storage_list.size(), 1u) << text;
    const Storage& storage = info->storage_list[0];
    EXPECT_EQ(storage.path, "/usb/") << text;
    EXPECT_EQ(storage.name, "usb") << text;
    // Compares the optionals themselves, so an empty one does not equal one that holds false.
    EXPECT_EQ(storage.available, c.available) << text;
    EXPECT_EQ(storage.read_only, c.read_only) << text;
  }
}

// Covers failures inside list elements as well as at the top. A storage without its name is
// reported at that storage's own closing brace, column 33 in {"storage_list":[{"path":"/usb/"}]},
// not at the end of the reply. In "[[],[]]" the second element is one too many for a record of one
// member, so it counts as trailing characters at column 5.
TEST(ParseStorageInfoTest, FailuresSayWhatAndWhere) {
  const struct {
    std::string text;
    std::string failure;
  } cases[] = {
      {"{}", "missing field `storage_list` at line 1 column 2"},
      {"[]",
       "invalid length 0, expected struct StorageInfo with 1 element at line "
       "1 column 2"},
      {"[[],[]]", "trailing characters at line 1 column 5"},
      {R"({"storage_list":null})",
       "invalid type: null, expected a sequence at line 1 column 20"},
      {R"({"storage_list":{}})",
       "invalid type: map, expected a sequence at line 1 column 17"},
      {R"({"storage_list":"usb"})",
       "invalid type: string \"usb\", expected a sequence at line 1 column 21"},
      {R"({"storage_list":[5]})",
       "invalid type: number `5`, expected struct Storage at line 1 column 18"},
      {R"({"storage_list":[{"path":"/usb/","name":"usb"},)"
       R"({"path":"/flash/","name":null}]})",
       "invalid type: null, expected a string at line 1 column 76"},
      {R"({"storage_list":[{"path":"/usb/"}]})",
       "missing field `name` at line 1 column 33"},
      {R"({"storage_list":[{"name":"usb"}]})",
       "missing field `path` at line 1 column 31"},
      {R"({"storage_list":[["/usb/"]]})",
       "invalid length 1, expected struct Storage with 2 elements at line 1 "
       "column 26"},
      {R"({"storage_list":[],"storage_list":[]})",
       "duplicate field `storage_list` at line 1 column 33"},
      {"[[[\"/usb/\",\"usb\"]]]\n}", "trailing characters at line 2 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure_text(parse_storage_info(c.text)), c.failure) << c.text;
  }
}

// A missing member's failure says which, where in the reply, and what the
// object there has instead, for the hint that names a near miss.
TEST(ParseRecordsTest, AMissingMemberNamesWhereAndWhatIsThere) {
  const struct {
    std::string text;
    // Chooses the decoder: true for parse_storage_info, false for parse_info.
    bool storage;
    std::string missing;
    // The path to the object that lacks the member, empty for the reply itself. Array positions
    // are counted from 0, so "[1]" is the state in the array form and "storage_list[1]" the second
    // storage.
    std::string missing_in;
    // The keys in the order of the reply, with known ones such as "path" listed next to unknown
    // ones.
    std::vector<std::string> keys_there;
  } cases[] = {
      {R"({"telemetry":{"temp_bed":60,"temp_nozzle":215},"state":{}})",
       false,
       "temp-bed",
       "telemetry",
       {"temp_bed", "temp_nozzle"}},
      {R"({"temperature":{"bed":{}},"state":{"text":"Idle"}})",
       false,
       "telemetry",
       "",
       {"temperature", "state"}},
      {R"([[60,215],{"txt":"Idle"}])", false, "text", "[1]", {"txt"}},
      {R"({"storage_list":[{"type":"USB","path":"/usb/","available":true}]})",
       true,
       "name",
       "storage_list[0]",
       {"type", "path", "available"}},
      {R"({"storage_list":[{"path":"/a","name":"a"},{"path":"/b"}]})",
       true,
       "name",
       "storage_list[1]",
       {"path"}},
      {R"({"storage":[]})", true, "storage_list", "", {"storage"}},
  };
  for (const auto& c : cases) {
    // Each row must fail to decode, as error() is called with no check first. The error is kept in
    // a local because the Result is a temporary that ends with this statement, while the failure
    // is read from it further down.
    const Error error = c.storage ? parse_storage_info(c.text).error()
                                  : parse_info(c.text).error();
    const JsonFailure* failure = error.json_failure();
    // Stops the test before a null pointer is dereferenced in the comparisons below.
    ASSERT_NE(failure, nullptr) << c.text;
    EXPECT_EQ(failure->missing, c.missing) << c.text;
    EXPECT_EQ(failure->missing_in, c.missing_in) << c.text;
    EXPECT_EQ(failure->keys_there, c.keys_there) << c.text;
  }
  // Other failures name no member.
  EXPECT_EQ(parse_info("[1]").error().json_failure()->missing, "");
}

// The printer is outside input: a reply nested a hundred thousand levels deep
// is read without recursion, whether it is skipped or is the reply itself.
TEST(ParseInfoTest, DeepNestingNeitherRecursesNorFailsWrongly) {
  // Deep enough that one call frame per level would be likely to exhaust a usual thread stack.
  constexpr std::size_t kDepth = 100000;
  const std::string open(kDepth, '['), close(kDepth, ']');
  // A valid reply up to the value of the unknown key "x", so the checks below append that value
  // and, where wanted, the closing brace. It is 40 characters long.
  const std::string good = R"({"telemetry":[1,2],"state":["Idle"],"x":)";

  // Both required members are already read, so this passes only if the whole nested value is
  // skipped and its brackets match.
  EXPECT_TRUE(parse_info(good + open + close + "}"));
  // The text ends after 40 + 100000 characters, so the end is reported at column 100041. After an
  // open bracket the decoder still wants a value, hence "a value" and not "a list".
  EXPECT_EQ(failure_text(parse_info(good + open)),
            "EOF while parsing a value at line 1 column " +
                std::to_string(good.size() + kDepth + 1));
  // Same column as above, but now a character stands there: a brace that cannot start a value
  // inside the innermost list.
  EXPECT_EQ(failure_text(parse_info(good + open + "}")),
            "expected value at line 1 column " +
                std::to_string(good.size() + kDepth + 1));
  // Here the nesting is the reply: the first bracket opens Info, the second Telemetry, and the
  // third stands where temp-bed should be. Decoding stops at column 3.
  EXPECT_EQ(failure_text(parse_info(open + close)),
            "invalid type: sequence, expected a 32-bit float at line 1 column "
            "3");
  // One level deeper than for Info: the reply, its list, one storage, and then a bracket in place
  // of the path at column 4. The text is never closed, which doesn't matter as the failure comes
  // first.
  EXPECT_EQ(failure_text(parse_storage_info(open)),
            "invalid type: sequence, expected a string at line 1 column 4");
  // Repeats the skipping with objects, whose keys have to be read at each level. The outermost
  // brace is left open on purpose.
  std::string objects = R"({"x":)";
  for (std::size_t i = 0; i < kDepth; ++i) objects += R"({"a":)";
  // Closes the inner objects but not the outer one. The text is 5 + 5 * 100000 + 1 + 100000 =
  // 600006 characters long.
  objects += "1" + std::string(kDepth, '}');
  // The skipped value is complete, so the decoder is back in the outermost object when the text
  // ends, at column 600007.
  EXPECT_EQ(failure_text(parse_storage_info(objects)),
            "EOF while parsing an object at line 1 column " +
                std::to_string(objects.size() + 1));
  // The added brace is itself character 600007 and completes the JSON, so the complaint changes
  // from syntax to the missing member at the same column.
  EXPECT_EQ(failure_text(parse_storage_info(objects + "}")),
            "missing field `storage_list` at line 1 column " +
                std::to_string(objects.size() + 1));
}

}  // namespace
}  // namespace vandrel
