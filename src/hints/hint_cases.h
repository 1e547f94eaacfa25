// The hints' tests: a run's values as a table row (Case), the exact hint
// lines that they give, and the requests and errors that the rows are made
// of.
#ifndef VANDREL_HINTS_HINT_CASES_H_
#define VANDREL_HINTS_HINT_CASES_H_

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hints/hints.h"

namespace vandrel {
namespace hint_cases {

using Fault = HttpFailure::Fault;
using std::chrono::seconds;

// Text that check looks for in the hints and must not find there.
inline constexpr const char* kKey = "secret-key-123";

// What the request is for, as the method and the path of these tests say.
inline Purpose purpose_of(HttpMethod method, const std::string& path) {
  // A GET leaves the switch because the method does not settle its purpose: info sends more than
  // one kind, told apart by the path below.
  switch (method) {
    case HttpMethod::kPut:
      return Purpose::kUpload;
    case HttpMethod::kPost:
      return Purpose::kPrint;
    case HttpMethod::kGet:
      break;
  }
  // "/api/printer" gives kStatus; a path has to end in "/storage" to give kStorage.
  return path.ends_with("/storage") ? Purpose::kStorage : Purpose::kStatus;
}

inline PrinterExchange reply(HttpMethod method, std::string path, int status,
                             std::string reason) {
  // Worked out first, while path still holds its text: the return moves it into the exchange.
  const Purpose purpose = purpose_of(method, path);
  return PrinterExchange{purpose, method, std::move(path), status,
                         std::move(reason)};
}
// A request without an answer has no status at all, rather than 0, and rules such as
// config_uploaded test for that.
inline PrinterExchange no_reply(HttpMethod method, std::string path) {
  const Purpose purpose = purpose_of(method, path);
  return PrinterExchange{purpose, method, std::move(path), std::nullopt, ""};
}

inline const PrinterExchange kStatus401 =
    reply(HttpMethod::kGet, "/api/printer", 401, "Unauthorized");
inline const PrinterExchange kStatus404 =
    reply(HttpMethod::kGet, "/api/printer", 404, "Not Found");
inline const PrinterExchange kStatusOk =
    reply(HttpMethod::kGet, "/api/printer", 200, "OK");
// 201 is a 2xx status, so taken holds, and PUT makes this the upload that the rules look up.
inline const PrinterExchange kUploadStored =
    reply(HttpMethod::kPut, "/api/v1/files/usb/x.bgcode", 201, "Created");

// Leaves the stage and the ICU module at their defaults; a test that needs them builds its own
// HttpFailure.
inline Error http_error(Fault fault, std::string host = "192.168.1.20",
                        std::uint16_t port = 80, seconds limit = seconds(30)) {
  HttpFailure failure;
  failure.cause = "whatever curl said";
  failure.fault = fault;
  failure.host = std::move(host);
  failure.port = port;
  failure.time_limit = limit;
  return Error::http_error(std::move(failure));
}
inline Error json_error() {
  return Error::json_error(JsonFailure{"invalid type", 1, 3});
}
inline Error toml_error() {
  return Error::toml_error(TomlFailure{"expected `=`", {}, 3, 4});
}
// The source matters to file_failed, which has nothing to say about kRandomSource.
inline Error file_error(
    int os_error, FileFailure::Source source = FileFailure::Source::kFile) {
  return Error::file_error(FileFailure{os_error, "kind", "message", source});
}

// The defaults describe a configured run with a key, a private mode and no error, so a row names
// just what differs from that. Rows use designated initializers, so a new field's position fixes
// where rows may name it.
struct Case {
  const char* what;
  std::string ip_addr = "192.168.1.20";
  std::vector<PrinterExchange> exchanges{};
  std::optional<Error> error{};
  bool configured = true;  // the configuration was decoded
  bool load = false;       // the command was load
  std::optional<std::uint32_t> mode = 0600;
  UploadMeasure upload{};
  std::vector<Storage> storages{};
  std::optional<UnquotedValue> unquoted{};
  std::string model = "prusa-mk4";
  bool key_placeholder = false;
  // load's file as given, the name it went under, whether it is not binary
  // G-code, and whether standard output failed.
  std::string upload_path = "part.bgcode";
  std::optional<std::string> upload_name{};
  bool not_binary = false;
  bool output_failed = false;
  // The full lines expected, in order and with "hint: "; left empty, the row demands that no hint
  // is given.
  std::vector<std::string> hints{};
  // Standard output on the terminal of the hints.
  bool output_above = true;
  std::optional<KeyControl> key_control{};
  std::string config_path = "printer.toml";
  bool upload_is_config = false;
  bool upload_holds_key = false;
};

inline std::vector<std::string> hints_of(const Case& c) {
  RunFacts facts;
  facts.config_path = c.config_path;
  // upload_path has a default in Case, so it is copied for load alone: the rules read its presence
  // as a file to upload.
  if (c.load) facts.upload_path = c.upload_path;
  facts.upload_name = c.upload_name;
  facts.upload_not_binary_gcode = c.not_binary;
  facts.output_failed = c.output_failed;
  // Left unset, the printer tells file_failed that the configuration itself failed.
  if (c.configured) {
    facts.printer = ConfiguredPrinter{c.ip_addr, true, c.key_control, c.model,
                                      c.key_placeholder};
  }
  facts.unquoted_value = c.unquoted;
  facts.config_mode = c.mode;
  facts.output_above = c.output_above;
  facts.upload_is_config = c.upload_is_config;
  facts.upload_holds_key = c.upload_holds_key;
  facts.exchanges = c.exchanges;
  facts.storages = c.storages;
  facts.upload = c.upload;
  // Points into the row instead of copying, so the row must live until hints_for returns.
  facts.error = c.error ? &*c.error : nullptr;
  return hints_for(facts);
}

// Uses EXPECT so that one failing row does not hide those after it; what names the row.
inline void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<std::string> hints = hints_of(c);
    EXPECT_EQ(hints, c.hints) << c.what;
    // Goes over the hints produced, not those expected, so secret text is reported even where a
    // row's expected lines contain it.
    for (const std::string& hint : hints) {
      EXPECT_EQ(hint.find(kKey), std::string::npos) << c.what;
      EXPECT_EQ(hint.find("hunter2"), std::string::npos) << c.what;
    }
  }
}

}  // namespace hint_cases
}  // namespace vandrel

#endif  // VANDREL_HINTS_HINT_CASES_H_
