#include "base/error.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(ErrorTest, DescriptionNamesTheKindAndCarriesTheFailure) {
  EXPECT_EQ(Error::file_error({2, "not found", "No such file or directory"})
                .to_string(),
            "FileError(not found: No such file or directory (os error 2))");
  EXPECT_EQ(Error::toml_error({"missing field `model`", {"printer"}, 0, 9})
                .to_string(),
            "TomlError(missing field `model` for key `printer` at bytes 0..9)");
  EXPECT_EQ(
      Error::http_error({HttpFailure::Stage::kSend,
                         "http://127.0.0.1:9/api/printer",
                         "Couldn't connect to server"})
          .to_string(),
      "HttpError(error sending request for http://127.0.0.1:9/api/printer: "
      "Couldn't connect to server)");
  EXPECT_EQ(Error::json_error({"missing field `telemetry`", 1, 2}).to_string(),
            "JsonError(missing field `telemetry` at line 1 column 2)");
}

TEST(ErrorTest, EscapeControlsKeepsTheReportOnOneLine) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   13),
       "nul\\x00bell\\x07del\\x7f"},
      {"next\xc2\x85line", "next\\u{85}line"},
      {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_controls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vandrel
