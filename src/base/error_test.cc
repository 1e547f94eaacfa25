/*
 * Checks the exact text of Error::to_string() for one failure of each kind, plus an HTTP failure
 * whose address holds a password. Each Error is built through its factory from a braced aggregate,
 * so the values depend on the order of the fields in the failure structs.
 */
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
  // Only stage, URL and cause are given, since the description uses no other field; the rest keep
  // their defaults.
  EXPECT_EQ(
      Error::http_error({HttpFailure::Stage::kSend,
                         "http://127.0.0.1:9/api/printer",
                         "Couldn't connect to server"})
          .to_string(),
      "HttpError(error sending request for http://127.0.0.1:9/api/printer: "
      "Couldn't connect to server)");
  // An address misread at a "/" of its user information.
  EXPECT_EQ(Error::http_error({HttpFailure::Stage::kSend,
                               "http://us/er:pass@127.0.0.1/api/printer",
                               "Could not resolve host: us"})
                .to_string(),
            "HttpError(error sending request for "
            "http://us/er:***@127.0.0.1/api/printer: Could not resolve host: "
            "us)");
  EXPECT_EQ(Error::json_error({"missing field `telemetry`", 1, 2}).to_string(),
            "JsonError(missing field `telemetry` at line 1 column 2)");
}

}  // namespace
}  // namespace vandrel
