// The hints about the configuration: the exact lines for the run's values.
#include <gtest/gtest.h>

#include "hints/hint_cases.h"

namespace vandrel::hint_cases {
namespace {

// The configuration as written: where a TOML failure is, the line as it
// should be, a near miss of a key, another model, the example's key.
TEST(ConfigHintsTest, TheConfigurationAsWritten) {
  const auto toml = [](std::size_t line, std::size_t column,
                       std::string missing = "",
                       std::vector<std::string> key_path = {},
                       std::vector<TomlFailure::Key> keys_there = {}) {
    TomlFailure failure{"message", std::move(key_path), 0, 1};
    failure.line = line;
    failure.column = column;
    failure.missing = std::move(missing);
    failure.keys_there = std::move(keys_there);
    return Error::toml_error(std::move(failure));
  };
  std::vector<Case> cases;
  cases.push_back(
      {.what = "a key with a dash",
       .error = toml(1, 1, "api_key", {"printer"},
                     {{"model", 2}, {"api-key", 3}, {"ip_addr", 4}}),
       .configured = false,
       .hints = {"hint: printer.toml, line 1, column 1: the printer table has "
                 "no api_key, but has api-key on line 3: the key is written "
                 "api_key"}});
  cases.push_back(
      {.what = "a key missing",
       .error = toml(1, 1, "ip_addr", {"printer"}, {{"model", 2}, {"key", 3}}),
       .configured = false,
       .hints = {"hint: printer.toml, line 1, column 1: the printer table has "
                 "no ip_addr, which vandrel reads; it has model and key"}});
  cases.push_back(
      {.what = "the table in capitals",
       .error = toml(1, 1, "printer", {}, {{"Printer", 2}}),
       .configured = false,
       .hints = {"hint: printer.toml, line 1, column 1: the file has no "
                 "printer, but has Printer on line 2: the key is written "
                 "printer"}});
  cases.push_back(
      {.what = "an address without quotes",
       .error = toml(3, 16),
       .configured = false,
       .unquoted = UnquotedValue{"ip_addr", "127.0.0.1", false, false},
       .hints = {"hint: printer.toml, line 3, column 16: the value of ip_addr "
                 "is not in quotes: write ip_addr = \"127.0.0.1\""}});
  // The key's value is never shown, not even as it should be.
  cases.push_back(
      {.what = "a key without quotes",
       .error = toml(3, 11),
       .configured = false,
       .unquoted = UnquotedValue{"api_key", "", false, true},
       .hints = {"hint: printer.toml, line 3, column 11: the value of api_key "
                 "is not in quotes: write api_key = \"…\", the key between "
                 "straight double quotes"}});
  cases.push_back(
      {.what = "typographic quotes",
       .error = toml(2, 9),
       .configured = false,
       .unquoted = UnquotedValue{"printer.model", "prusa-mk4", true, false},
       .hints = {"hint: printer.toml, line 2, column 9: the value of "
                 "printer.model is in typographic quotes, which TOML does not "
                 "take: write printer.model = \"prusa-mk4\""}});
  cases.push_back({.what = "another TOML failure",
                   .error = toml(7, 2),
                   .configured = false,
                   .hints = {"hint: printer.toml, line 7, column 2: this is "
                             "where the TOML reader stopped"}});
  cases.push_back(
      {.what = "another model",
       .model = "Prusa MK4",
       .hints = {"hint: printer.toml names the model \"Prusa MK4\", and "
                 "vandrel operates the model prusa-mk4 only: write model = "
                 "\"prusa-mk4\""}});
  cases.push_back(
      {.what = "the example's key",
       .exchanges = {kStatus401},
       .error = json_error(),
       .key_placeholder = true,
       .hints = {"hint: the printer refused the API key (401 Unauthorized): "
                 "check api_key in printer.toml",
                 "hint: api_key in printer.toml is the example "
                 "configuration's placeholder: write the printer's API key "
                 "there, as its network settings show it"}});
  check(cases);
}

// A key with a byte that no header carries fails before anything is sent;
// the hint names the byte and never shows the key.
TEST(ConfigHintsTest, AControlInTheKey) {
  const std::vector<PrinterExchange> get = {
      no_reply(HttpMethod::kGet, "/api/printer")};
  const struct {
    KeyControl control;
    const char* hint;
  } table[] = {
      {{'\n', true},
       "hint: api_key holds a line feed (\\n) at its end, which no request "
       "header can carry: remove it from api_key in printer.toml (a \"\"\" "
       "string keeps the line feed before its closing quotes)"},
      {{'\n', false},
       "hint: api_key holds a line feed (\\n), which no request header can "
       "carry: remove it from api_key in printer.toml"},
      {{'\r', true},
       "hint: api_key holds a carriage return (\\r) at its end, which no "
       "request header can carry: remove it from api_key in printer.toml"},
      {{'\x1b', false},
       "hint: api_key holds an escape (\\x1b), which no request header can "
       "carry: remove it from api_key in printer.toml"},
      {{'\x7f', false},
       "hint: api_key holds a delete (\\x7f), which no request header can "
       "carry: remove it from api_key in printer.toml"},
      {{'\x01', false},
       "hint: api_key holds a control character (\\x01), which no request "
       "header can carry: remove it from api_key in printer.toml"},
  };
  std::vector<Case> cases;
  for (const auto& row : table) {
    cases.push_back({.what = row.hint,
                     .exchanges = get,
                     .error = http_error(Fault::kOther, "", 0),
                     .hints = {row.hint},
                     .key_control = row.control});
  }
  cases.push_back({.what = "no failure, no word on it",
                   .exchanges = {kStatusOk, kStatusOk},
                   .key_control = KeyControl{'\n', true}});
  check(cases);
}

// `-p part.gcode load printer.toml`: the configuration is a print file that
// reads as text, and fails as TOML.
TEST(ConfigHintsTest, TheFilesSwapped) {
  std::vector<Case> cases;
  cases.push_back({.what = "the file to upload is a configuration",
                   .error = toml_error(),
                   .configured = false,
                   .load = true,
                   .hints = {"hint: the file to upload, part.bgcode, is a "
                             "configuration, and the configuration file "
                             "printer.toml is not: -p takes the "
                             "configuration, and load the file to upload"},
                   .upload_is_config = true});
  for (const char* path : {"part.gcode", "dir/PART.GCO", "x.g", "a.b.bgcode"}) {
    cases.push_back(
        {.what = path,
         .error = toml_error(),
         .configured = false,
         .load = true,
         .hints = {"hint: the configuration file " + std::string(path) +
                   " is named as a print file: -p takes the "
                   "configuration, and load the file to upload"},
         .config_path = path});
  }
  cases.push_back({.what = "info",
                   .error = toml_error(),
                   .configured = false,
                   .hints = {"hint: the configuration file part.gcode is named "
                             "as a print file: -p takes the configuration "
                             "file"},
                   .config_path = "part.gcode"});
  // A configuration that is not TOML for its own reasons.
  for (const char* path :
       {"printer.toml", "gcode", ".gcode", "my.gcode.toml"}) {
    cases.push_back({.what = path,
                     .error = toml_error(),
                     .configured = false,
                     .load = true,
                     .config_path = path});
  }
  // Decoded, the configuration is one, whatever its name.
  cases.push_back({.what = "decoded",
                   .exchanges = {kUploadStored},
                   .load = true,
                   .config_path = "part.gcode"});
  check(cases);
}

}  // namespace
}  // namespace vandrel::hint_cases
