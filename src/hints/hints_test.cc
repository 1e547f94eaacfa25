// The hints for the runs that need one, and none for the others: a table of
// the run's values and the exact lines.
#include "hints/hints.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vandrel {
namespace {

using Fault = HttpFailure::Fault;
using std::chrono::seconds;

constexpr const char* kKey = "secret-key-123";

// What the request is for, as the method and the path of these tests say.
Purpose purpose_of(HttpMethod method, const std::string& path) {
  switch (method) {
    case HttpMethod::kPut:
      return Purpose::kUpload;
    case HttpMethod::kPost:
      return Purpose::kPrint;
    case HttpMethod::kGet:
      break;
  }
  return path.ends_with("/storage") ? Purpose::kStorage : Purpose::kStatus;
}

PrinterExchange reply(HttpMethod method, std::string path, int status,
                      std::string reason) {
  const Purpose purpose = purpose_of(method, path);
  return PrinterExchange{purpose, method, std::move(path), status,
                         std::move(reason)};
}
PrinterExchange no_reply(HttpMethod method, std::string path) {
  const Purpose purpose = purpose_of(method, path);
  return PrinterExchange{purpose, method, std::move(path), std::nullopt, ""};
}

const PrinterExchange kStatus401 =
    reply(HttpMethod::kGet, "/api/printer", 401, "Unauthorized");
const PrinterExchange kStatus404 =
    reply(HttpMethod::kGet, "/api/printer", 404, "Not Found");
const PrinterExchange kStatusOk =
    reply(HttpMethod::kGet, "/api/printer", 200, "OK");
const PrinterExchange kUploadStored =
    reply(HttpMethod::kPut, "/api/v1/files/usb/x.bgcode", 201, "Created");

Error http_error(Fault fault, std::string host = "192.168.1.20",
                 std::uint16_t port = 80, seconds limit = seconds(30)) {
  HttpFailure failure;
  failure.cause = "whatever curl said";
  failure.fault = fault;
  failure.host = std::move(host);
  failure.port = port;
  failure.time_limit = limit;
  return Error::http_error(std::move(failure));
}
Error json_error() {
  return Error::json_error(JsonFailure{"invalid type", 1, 3});
}
Error toml_error() {
  return Error::toml_error(TomlFailure{"expected `=`", {}, 3, 4});
}
Error file_error(int os_error,
                 FileFailure::Source source = FileFailure::Source::kFile) {
  return Error::file_error(FileFailure{os_error, "kind", "message", source});
}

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
  std::vector<std::string> hints{};
  // Standard output on the terminal of the hints.
  bool output_above = true;
  std::optional<KeyControl> key_control{};
  std::string config_path = "printer.toml";
  bool upload_is_config = false;
  bool upload_holds_key = false;
};

std::vector<std::string> hints_of(const Case& c) {
  RunFacts facts;
  facts.config_path = c.config_path;
  if (c.load) facts.upload_path = c.upload_path;
  facts.upload_name = c.upload_name;
  facts.upload_not_binary_gcode = c.not_binary;
  facts.output_failed = c.output_failed;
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
  facts.error = c.error ? &*c.error : nullptr;
  return hints_for(facts);
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<std::string> hints = hints_of(c);
    EXPECT_EQ(hints, c.hints) << c.what;
    for (const std::string& hint : hints) {
      EXPECT_EQ(hint.find(kKey), std::string::npos) << c.what;
      EXPECT_EQ(hint.find("hunter2"), std::string::npos) << c.what;
    }
  }
}

TEST(HintsTest, NoneForARunThatWentWell) {
  std::vector<Case> cases;
  cases.push_back({.what = "info", .exchanges = {kStatusOk, kStatusOk}});
  cases.push_back({.what = "load and print",
                   .exchanges = {kUploadStored, reply(HttpMethod::kPost, "/p",
                                                      204, "No Content")},
                   .load = true});
  // A status reply of 200 that is no status report has no hint: its status
  // says nothing about the cause.
  cases.push_back({.what = "bad JSON with 200",
                   .exchanges = {kStatusOk},
                   .error = json_error()});
  cases.push_back({.what = "refused model", .mode = 0644});
  cases.back().configured = false;
  cases.push_back(
      {.what = "random source",
       .exchanges = {},
       .error = file_error(ENOSYS, FileFailure::Source::kRandomSource),
       .load = true});
  cases.push_back({.what = "a cause without a hint",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther)});
  check(cases);
}

TEST(HintsTest, TheKeyRefused) {
  std::vector<Case> cases;
  cases.push_back({.what = "info",
                   .exchanges = {kStatus401},
                   .error = json_error(),
                   .hints = {"hint: the printer refused the API key (401 "
                             "Unauthorized): check api_key in printer.toml"}});
  // Once for the run, and the upload's word on what was not stored.
  cases.push_back(
      {.what = "load --print-immediately",
       .exchanges = {reply(HttpMethod::kPut, "/u", 403, "Forbidden"),
                     reply(HttpMethod::kPost, "/u", 403, "Forbidden")},
       .load = true,
       .hints = {"hint: the printer refused the API key (403 Forbidden): "
                 "check api_key in printer.toml",
                 "hint: the printer did not store the file (403 Forbidden): "
                 "the name printed above is not on the printer"}});
  cases.push_back(
      {.what = "print",
       .exchanges = {reply(HttpMethod::kPost, "/p", 401, "")},
       .hints = {"hint: the printer refused the API key (401): check api_key "
                 "in printer.toml",
                 "hint: the printer did not start the print (401)"}});
  check(cases);
}

TEST(HintsTest, WhatThePrinterAnswered) {
  std::vector<Case> cases;
  cases.push_back(
      {.what = "info: 404 at an address without a path",
       .exchanges = {kStatus404},
       .error = json_error(),
       .hints = {"hint: the printer answered 404 Not Found to /api/printer, "
                 "not a status report",
                 "hint: a 404 means that what answers at ip_addr does not "
                 "serve the printer's API there: check that ip_addr is the "
                 "printer's address, with no path"}});
  cases.push_back(
      {.what = "info: the second reply",
       .exchanges = {kStatusOk, reply(HttpMethod::kGet, "/api/v1/storage", 500,
                                      "Internal Server Error")},
       .error = json_error(),
       .hints = {"hint: the printer answered 500 Internal Server Error to "
                 "/api/v1/storage, not a status report"}});
  cases.push_back(
      {.what = "load refused",
       .exchanges = {reply(HttpMethod::kPut, "/u", 500, "Busy")},
       .load = true,
       .hints = {"hint: the printer did not store the file (500 Busy): the "
                 "name printed above is not on the printer"}});
  cases.push_back(
      {.what = "load refused, standard output elsewhere",
       .exchanges = {reply(HttpMethod::kPut, "/u", 500, "Busy")},
       .load = true,
       .hints = {"hint: the printer did not store the file (500 Busy): the "
                 "name written to standard output is not on the printer"},
       .output_above = false});
  // A new name each time: the conflict is not about the name.
  cases.push_back(
      {.what = "load in conflict",
       .exchanges = {reply(HttpMethod::kPut, "/u", 409, "Conflict")},
       .load = true,
       .hints = {"hint: the printer did not store the file (409 Conflict): the "
                 "name printed above is not on the printer",
                 "hint: each upload goes under a new name, so this 409 is not "
                 "about the name: the printer may still be finishing an "
                 "earlier upload (one cut short, say); try again in a few "
                 "seconds"}});
  cases.push_back(
      {.what = "load stored, print refused",
       .exchanges = {kUploadStored,
                     reply(HttpMethod::kPost, "/u", 409, "Conflict")},
       .load = true,
       .hints = {"hint: the file is stored, but the printer did not start "
                 "printing it (409 Conflict): a print job is already running; "
                 "start this one when it has ended"}});
  cases.push_back(
      {.what = "print refused",
       .exchanges = {reply(HttpMethod::kPost, "/p", 404, "Not Found")},
       .hints = {"hint: the printer did not start the print (404 Not Found)"}});
  // The printer's reason is its own text: escaped, and cut.
  cases.push_back(
      {.what = "print: a reason of the printer's own",
       .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                           "Bad\x1b[2J" + std::string(60, 'x'))},
       .hints = {"hint: the printer did not start the print (500 Bad\\x1b[2J" +
                 std::string(33, 'x') + ")"}});
  // Cut on a character's boundary, and no byte or character that a terminal
  // acts on.
  cases.push_back({.what = "print: a character at the cut",
                   .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                                       std::string(39, 'x') + "\xc3\xa9")},
                   .hints = {"hint: the printer did not start the print (500 " +
                             std::string(39, 'x') + ")"}});
  cases.push_back(
      {.what = "print: 8-bit controls and bidi",
       .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                           "\x9b"
                           "2J\xc2\x9b\xe2\x80\xae\xe2\x80\xa8\xff")},
       .hints = {"hint: the printer did not start the print (500 "
                 "\\x9b2J\\u{9b}\\u{202e}\\u{2028}\\xff)"}});
  check(cases);
}

// The replies that the printer's API documents, each told in its own words:
// a report of another shape, a firmware without the storage API, a storage
// that cannot take a file, an upload with no USB drive, a Digest challenge,
// and a print refused while another one runs.
TEST(HintsTest, TheDocumentedReplies) {
  const auto missing = [](std::string key, std::string in,
                          std::vector<std::string> keys_there) {
    JsonFailure failure{"missing field `" + key + "`", 1, 2};
    failure.missing = std::move(key);
    failure.missing_in = std::move(in);
    failure.keys_there = std::move(keys_there);
    return Error::json_error(std::move(failure));
  };
  const PrinterExchange storage_ok =
      reply(HttpMethod::kGet, "/api/v1/storage", 200, "OK");
  PrinterExchange digest = kStatus401;
  digest.authenticate_schemes = {"digest"};
  std::vector<Case> cases;
  cases.push_back(
      {.what = "a near miss",
       .exchanges = {kStatusOk},
       .error = missing("temp-bed", "telemetry", {"temp_bed", "temp_nozzle"}),
       .hints = {"hint: the printer's status report has telemetry.temp_bed "
                 "where vandrel reads temp-bed"}});
  cases.push_back(
      {.what = "a near miss in case",
       .exchanges = {kStatusOk},
       .error = missing("telemetry", "", {"Telemetry", "state"}),
       .hints = {"hint: the printer's status report has Telemetry where "
                 "vandrel reads telemetry"}});
  cases.push_back(
      {.what = "no telemetry",
       .exchanges = {kStatusOk},
       .error = missing("telemetry", "", {"temperature", "state"}),
       .hints = {"hint: the printer's status report has no telemetry, which "
                 "vandrel reads: the reply holds temperature and state"}});
  cases.push_back(
      {.what = "a storage without a name",
       .exchanges = {kStatusOk, storage_ok},
       .error =
           missing("name", "storage_list[0]", {"type", "path", "available"}),
       .hints = {"hint: the printer's storage list has no name in "
                 "storage_list[0], which vandrel reads: storage_list[0] holds "
                 "type, path and available"}});
  cases.push_back(
      {.what = "an empty object",
       .exchanges = {kStatusOk},
       .error = missing("telemetry", "", {}),
       .hints = {"hint: the printer's status report has no telemetry, which "
                 "vandrel reads: the reply holds nothing"}});
  // An error page is told by its status, not by its shape.
  cases.push_back(
      {.what = "an error page of JSON",
       .exchanges = {kStatus404},
       .error = missing("telemetry", "", {"error"}),
       .hints = {"hint: the printer answered 404 Not Found to /api/printer, "
                 "not a status report",
                 "hint: a 404 means that what answers at ip_addr does not "
                 "serve the printer's API there: check that ip_addr is the "
                 "printer's address, with no path"}});
  cases.push_back(
      {.what = "no storage API",
       .exchanges = {kStatusOk, reply(HttpMethod::kGet, "/api/v1/storage", 404,
                                      "Not Found")},
       .error = json_error(),
       .hints = {"hint: this printer answers its status, but not the storage "
                 "API (404 Not Found to /api/v1/storage), which load needs "
                 "too: its firmware may lack the upload-by-put capability, "
                 "which an update of the firmware may bring"}});
  cases.push_back(
      {.what = "storages that cannot take a file",
       .exchanges = {kStatusOk, storage_ok},
       .storages = {{"/usb/", "usb", false, std::nullopt},
                    {"/flash/", "Internal", true, false},
                    {"/sd/", "sd", std::nullopt, true}},
       .hints = {"hint: the printer's storage usb (/usb/) is not available, "
                 "so it cannot take an upload now; the printer's storage sd "
                 "(/sd/) is read-only, so it cannot take an upload now"}});
  cases.push_back(
      {.what = "an upload with no USB drive",
       .exchanges = {reply(HttpMethod::kPut, "/u", 404, "Not Found")},
       .load = true,
       .hints = {"hint: the printer did not store the file (404 Not Found): "
                 "the name printed above is not on the printer",
                 "hint: a 404 to the upload means that the printer has no USB "
                 "storage to store the file on: is a USB drive in the "
                 "printer?"}});
  cases.push_back(
      {.what = "a Digest challenge",
       .exchanges = {digest},
       .error = json_error(),
       .hints = {"hint: the printer asks for HTTP Digest authentication (401 "
                 "Unauthorized), which vandrel does not answer: vandrel sends "
                 "the API key in X-Api-Key (and Basic authorization from user "
                 "information in ip_addr), so give the printer's API key in "
                 "api_key in printer.toml; a printer set to Digest-only "
                 "access refuses it"}});
  cases.push_back(
      {.what = "a print while another one runs",
       .exchanges = {reply(HttpMethod::kPost, "/p", 409, "Conflict")},
       .hints = {"hint: the printer did not start the print (409 Conflict): a "
                 "print job is already running; start this one when it has "
                 "ended"}});
  check(cases);
}

// The configuration as written: where a TOML failure is, the line as it
// should be, a near miss of a key, another model, the example's key.
TEST(HintsTest, TheConfigurationAsWritten) {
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

// load's file: standard input named "-", a file that is no binary G-code,
// and the name of a stored file that standard output could not take.
TEST(HintsTest, TheFileToUploadAndItsName) {
  const std::string name = "5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35";
  std::vector<Case> cases;
  cases.push_back(
      {.what = "load -",
       .error = file_error(ENOENT),
       .load = true,
       .upload_path = "-",
       .hints = {"hint: there is no file named - here: load takes a path, and "
                 "standard input is the file /dev/stdin (load /dev/stdin < "
                 "part.bgcode)"}});
  cases.push_back(
      {.what = "plain G-code",
       .exchanges = {kUploadStored},
       .load = true,
       .upload_path = "part.gcode",
       .upload_name = name,
       .not_binary = true,
       .hints = {"hint: part.gcode is not binary G-code (it does not begin "
                 "with GCDE), and the printer stores it as " +
                 name +
                 ".bgcode all the same: it may not print it; give load the "
                 "binary G-code (.bgcode) that the slicer exports"}});
  // Not stored: nothing is said of what the printer keeps.
  cases.push_back(
      {.what = "plain G-code refused",
       .exchanges = {reply(HttpMethod::kPut, "/u", 409, "Conflict")},
       .load = true,
       .upload_name = name,
       .not_binary = true,
       .hints = {"hint: the printer did not store the file (409 Conflict): "
                 "the name printed above is not on the printer",
                 "hint: each upload goes under a new name, so this 409 is not "
                 "about the name: the printer may still be finishing an "
                 "earlier upload (one cut short, say); try again in a few "
                 "seconds"}});
  cases.push_back(
      {.what = "standard output full",
       .exchanges = {kUploadStored},
       .load = true,
       .upload_name = name,
       .output_failed = true,
       .hints = {"hint: standard output could not take the name that the file "
                 "is stored under: it is " +
                 name + " (the file " + name + ".bgcode on the printer)"}});
  check(cases);
}

TEST(HintsTest, ConnectionFaultsToldApart) {
  std::vector<Case> cases;
  const std::vector<PrinterExchange> get = {
      no_reply(HttpMethod::kGet, "/api/printer")};
  cases.push_back(
      {.what = "refused",
       .exchanges = get,
       .error = http_error(Fault::kConnectionRefused, "127.0.0.1", 9),
       .hints = {"hint: nothing listens at 127.0.0.1:9: check "
                 "ip_addr in printer.toml, and that the printer is "
                 "on"}});
  cases.push_back({.what = "not resolved",
                   .exchanges = get,
                   .error = http_error(Fault::kNameNotResolved, "printer.lan"),
                   .hints = {"hint: the name printer.lan does not resolve: "
                             "check ip_addr in printer.toml, or give the "
                             "printer's IP address"}});
  // Multicast DNS answers for .local, which a machine may not ask.
  for (const char* host : {"printer.local", "Printer.LOCAL."}) {
    cases.push_back(
        {.what = host,
         .exchanges = get,
         .error = http_error(Fault::kNameNotResolved, host),
         .hints = {"hint: the name " + std::string(host) +
                   " does not resolve: names ending in .local are answered "
                   "by multicast DNS, which this machine's name service may "
                   "lack (no mdns entry on the hosts line of "
                   "/etc/nsswitch.conf, say); or give the printer's IP "
                   "address in printer.toml"}});
  }
  cases.push_back(
      {.what = "no name server answered",
       .exchanges = get,
       .error = http_error(Fault::kNameServerSilent, "printer.lan"),
       .hints = {"hint: no name server answered for printer.lan: check this "
                 "machine's network and name servers, or give the printer's "
                 "IP address in printer.toml"}});
  cases.push_back(
      {.what = "the name server answered with a failure",
       .exchanges = get,
       .error = http_error(Fault::kNameServerFailed, "printer.lan"),
       .hints = {"hint: the name server failed to look up printer.lan (it "
                 "answered with a failure, or refused): try again later, "
                 "check this machine's name servers, or give the printer's IP "
                 "address in printer.toml"}});
  cases.push_back({.what = "no route",
                   .exchanges = get,
                   .error = http_error(Fault::kNoRoute, "[fd00::7]"),
                   .hints = {"hint: no route to [fd00::7]: this machine has no "
                             "network path to it; check ip_addr in "
                             "printer.toml"}});
  cases.push_back({.what = "connecting timed out",
                   .exchanges = get,
                   .error = http_error(Fault::kConnectTimeout),
                   .hints = {"hint: no answer from 192.168.1.20:80 within 30 s "
                             "while connecting: check that the printer is on "
                             "and on this network"}});
  cases.push_back({.what = "no reply head",
                   .exchanges = get,
                   .error = http_error(Fault::kHeadTimeout),
                   .hints = {"hint: connected to 192.168.1.20:80, but no reply "
                             "came within 30 s: the printer may be busy; try "
                             "again"}});
  // The upload's bound, with what was measured of the upload: part of the
  // file taken at a rate says what fits at that rate; nothing measured, the
  // file taken whole, or no rate at all say nothing of the link.
  const std::string not_taken =
      "hint: connected to 192.168.1.20:8080, but the upload was not taken and "
      "answered within 60 s: ";
  const std::string too_slow_or_busy =
      not_taken +
      "the link is too slow for a file this large, or the printer is busy";
  const struct {
    const char* what;
    UploadMeasure measured;
    std::string hint;
  } uploads[] = {
      {"nothing measured", {}, too_slow_or_busy},
      {"at a measured rate",
       {.size = 4 << 20, .taken = 1440 << 10, .rate = 24 << 10},
       not_taken + "the printer took it at 24.0 KiB/s, at which a file of at "
                   "most 1.4 MiB fits within 60 s"},
      {"taken whole",
       {.size = 4096, .taken = 4096, .rate = 2048},
       too_slow_or_busy},
      {"none taken", {.size = 4096, .taken = 0, .rate = 0}, too_slow_or_busy},
  };
  for (const auto& upload : uploads) {
    cases.push_back({.what = upload.what,
                     .exchanges = {no_reply(HttpMethod::kPut, "/u")},
                     .error = http_error(Fault::kHeadTimeout, "192.168.1.20",
                                         8080, seconds(60)),
                     .load = true,
                     .upload = upload.measured,
                     .hints = {upload.hint}});
  }
  cases.push_back({.what = "the body stalled",
                   .exchanges = get,
                   .error = http_error(Fault::kBodyTimeout),
                   .hints = {"hint: the printer's reply began, but did not end "
                             "within 30 s"}});
  check(cases);
}

TEST(HintsTest, WhatIpAddrTakes) {
  std::vector<Case> cases;
  // An address with a scheme is refused before anything is sent; its
  // password does not show.
  cases.push_back({.what = "a scheme",
                   .ip_addr = "http://127.0.0.1:8080",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther, "", 0),
                   .hints = {"hint: ip_addr takes no scheme (vandrel adds "
                             "http://): write ip_addr = \"127.0.0.1:8080\""}});
  cases.push_back({.what = "a scheme and user information",
                   .ip_addr = "HTTPS://user:hunter2@printer.lan/",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther, "", 0),
                   .hints = {"hint: ip_addr takes no scheme (vandrel adds "
                             "http://): write ip_addr = "
                             "\"user:***@printer.lan\""}});
  cases.push_back({.what = "a scheme and a password with a slash",
                   .ip_addr = "http://user:pa/hunter2@192.0.2.1",
                   .exchanges = {no_reply(HttpMethod::kPost, "/p")},
                   .error = http_error(Fault::kOther, "", 0),
                   .hints = {"hint: ip_addr takes no scheme (vandrel adds "
                             "http://): write ip_addr = "
                             "\"user:***@192.0.2.1\""}});
  // A password with "/", "#" or "?" breaks the URL; no part of it is taken
  // for a path.
  for (const char* ip_addr :
       {"user:pa/hunter2@127.0.0.1:1", "user:pa#hunter2@127.0.0.1:1",
        "user:pa?hunter2@127.0.0.1:1"}) {
    cases.push_back({.what = ip_addr,
                     .ip_addr = ip_addr,
                     .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                     .error = http_error(Fault::kOther, "", 0)});
  }
  cases.push_back(
      {.what = "a path after user information",
       .ip_addr = "user:hunter2@printer.lan/prusa",
       .exchanges = {kStatus404},
       .error = json_error(),
       .hints = {"hint: ip_addr holds a path (\"/prusa\"): it takes a host and "
                 "an optional port only, such as \"user:***@printer.lan\"",
                 "hint: the printer answered 404 Not Found to /api/printer, "
                 "not a status report"}});
  cases.push_back(
      {.what = "a path",
       .ip_addr = "127.0.0.1:8080/",
       .exchanges = {kStatus404},
       .error = json_error(),
       .hints = {"hint: ip_addr holds a path (\"/\"): it takes a host and an "
                 "optional port only, such as \"127.0.0.1:8080\"",
                 "hint: the printer answered 404 Not Found to /api/printer, "
                 "not a status report"}});
  cases.push_back(
      {.what = "a path at load",
       .ip_addr = "printer.lan/prusa",
       .exchanges = {reply(HttpMethod::kPut, "/u", 404, "Not Found")},
       .load = true,
       .hints = {"hint: ip_addr holds a path (\"/prusa\"): it takes a host and "
                 "an optional port only, such as \"printer.lan\"",
                 "hint: the printer did not store the file (404 Not Found): "
                 "the name printed above is not on the printer"}});
  // The address does not form a URL: nothing was sent.
  cases.push_back({.what = "IPv6 without brackets",
                   .ip_addr = "::1",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther, "", 0),
                   .hints = {"hint: an IPv6 address in ip_addr goes in "
                             "brackets: \"[::1]\", or \"[::1]:8080\" with a "
                             "port"}});
  // The last group may be meant as a port.
  cases.push_back({.what = "IPv6 and a port without brackets",
                   .ip_addr = "::1:8080",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther, "", 0),
                   .hints = {"hint: an IPv6 address in ip_addr goes in "
                             "brackets: \"[::1:8080]\", or "
                             "\"[::1:8080]:8080\" with a port, or "
                             "\"[::1]:8080\" if 8080 is the port"}});
  cases.push_back({.what = "IPv6 whose last group is no port",
                   .ip_addr = "fe80::1",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther, "", 0),
                   .hints = {"hint: an IPv6 address in ip_addr goes in "
                             "brackets: \"[fe80::1]\", or \"[fe80::1]:8080\" "
                             "with a port"}});
  cases.push_back({.what = "IPv6 in brackets",
                   .ip_addr = "[::1]:9",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kConnectionRefused, "[::1]", 9),
                   .hints = {"hint: nothing listens at [::1]:9: check ip_addr "
                             "in printer.toml, and that the printer is on"}});
  // A path that works is the user's business.
  cases.push_back({.what = "a path and all well",
                   .ip_addr = "printer.lan/prusa",
                   .exchanges = {kStatusOk, kStatusOk}});
  check(cases);
}

// Where a redirect led to another origin, the hint names the redirect and
// gives no advice on ip_addr or api_key: neither was the cause there.
// Blanks around the address and ports that are no port: the URL cannot be
// formed, nothing is sent, and the hint names the value.
TEST(HintsTest, BlanksAndPortsInIpAddr) {
  const struct {
    const char* ip_addr;
    std::vector<std::string> hints;
  } table[] = {
      {" 192.168.1.20",
       {"hint: ip_addr (\" 192.168.1.20\") begins with a space, which no "
        "address holds: write ip_addr = \"192.168.1.20\""}},
      {"192.168.1.20:8080 ",
       {"hint: ip_addr (\"192.168.1.20:8080 \") ends with a space, which no "
        "address holds: write ip_addr = \"192.168.1.20:8080\""}},
      {"\tprinter.lan ",
       {"hint: ip_addr (\"\\tprinter.lan \") begins with a tab and ends "
        "with a space, which no address holds: write ip_addr = "
        "\"printer.lan\""}},
      {" ",
       {"hint: ip_addr (\" \") begins and ends with a space, which no "
        "address holds: write ip_addr = \"192.0.2.20\""}},
      {"user:hunter2@printer.lan ",
       {"hint: ip_addr (\"user:***@printer.lan \") ends with a space, which "
        "no address holds: write ip_addr = \"user:***@printer.lan\""}},
      {"192.168.1.20:70000",
       {"hint: the port in ip_addr (70000 in \"192.168.1.20:70000\") is "
        "above 65535, the highest port there is: check the printer's port"}},
      {"[::1]:65536",
       {"hint: the port in ip_addr (65536 in \"[::1]:65536\") is above "
        "65535, the highest port there is: check the printer's port"}},
      {"192.168.1.20:99999999999999999999",
       {"hint: the port in ip_addr (99999999999999999999 in "
        "\"192.168.1.20:99999999999999999999\") is above 65535, the highest "
        "port there is: check the printer's port"}},
      {"printer.lan:http",
       {"hint: the port in ip_addr (\"http\" in \"printer.lan:http\") is "
        "not a number: a port is written in digits, such as "
        "\"printer.lan:8080\", or left out for port 80"}},
      {"user:hunter2@192.168.1.20:80a",
       {"hint: the port in ip_addr (\"80a\" in \"user:***@192.168.1.20:80a\") "
        "is not a number: a port is written in digits, such as "
        "\"user:***@192.168.1.20:8080\", or left out for port 80"}},
      {"[fd00::7]:-1",
       {"hint: the port in ip_addr (\"-1\" in \"[fd00::7]:-1\") is not a "
        "number: a port is written in digits, such as \"[fd00::7]:8080\", or "
        "left out for port 80"}},
      // Ports that are ports: no word on them.
      {"192.168.1.20:65535", {}},
      {"printer.lan:", {}},
      {"[::1]", {}},
  };
  std::vector<Case> cases;
  for (const auto& row : table) {
    cases.push_back({.what = row.ip_addr,
                     .ip_addr = row.ip_addr,
                     .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                     .error = http_error(Fault::kOther, "", 0),
                     .hints = row.hints});
  }
  // The address works: its shape is not questioned.
  cases.push_back({.what = "a blank, and all well",
                   .ip_addr = "printer.lan ",
                   .exchanges = {kStatusOk, kStatusOk}});
  check(cases);
}

// A key with a byte that no header carries fails before anything is sent;
// the hint names the byte and never shows the key.
TEST(HintsTest, AControlInTheKey) {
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

// Through a proxy, a failure or an error answer may be the proxy's: the hint
// names the proxy and its variable, and does not blame the printer.
TEST(HintsTest, ThroughAProxy) {
  const auto proxied = [](PrinterExchange exchange) {
    exchange.proxy = "http://bob:***@127.0.0.1:1";
    exchange.proxy_variable = "http_proxy";
    exchange.host = "192.168.1.20";
    return exchange;
  };
  const std::string through =
      "hint: the request went through the proxy http://bob:***@127.0.0.1:1 "
      "that http_proxy names, so the proxy may have failed it: to reach the "
      "printer directly, add 192.168.1.20 to no_proxy, or unset http_proxy";
  const auto proxy_error = [](Fault fault) {
    HttpFailure failure;
    failure.cause = "whatever curl said";
    failure.fault = fault;
    failure.host = "192.168.1.20";
    failure.port = 80;
    failure.time_limit = seconds(30);
    failure.proxy = "http://bob:***@127.0.0.1:1";
    failure.proxy_variable = "http_proxy";
    return Error::http_error(std::move(failure));
  };
  std::vector<Case> cases;
  cases.push_back(
      {.what = "the proxy does not answer",
       .exchanges = {proxied(no_reply(HttpMethod::kGet, "/api/printer"))},
       .error = proxy_error(Fault::kOther),
       .hints = {through}});
  cases.push_back(
      {.what = "no reply through the proxy",
       .exchanges = {proxied(no_reply(HttpMethod::kGet, "/api/printer"))},
       .error = proxy_error(Fault::kHeadTimeout),
       .hints = {through}});
  cases.push_back(
      {.what = "the proxy's own error page",
       .exchanges = {proxied(
           reply(HttpMethod::kGet, "/api/printer", 500, "Unable to connect"))},
       .error = json_error(),
       .hints = {through,
                 "hint: the proxy, or the printer behind it, answered 500 "
                 "Unable to connect to /api/printer, not a status report"}});
  cases.push_back({.what = "all well through the proxy",
                   .exchanges = {proxied(kStatusOk), proxied(kStatusOk)}});
  check(cases);
}

TEST(HintsTest, WhereARedirectLed) {
  constexpr const char* kElsewhere = "http://198.51.100.7:9/api/printer";
  const auto redirected = [&](PrinterExchange exchange) {
    exchange.redirected_to = kElsewhere;
    return exchange;
  };
  const std::vector<PrinterExchange> get = {
      redirected(no_reply(HttpMethod::kGet, "/api/printer"))};
  std::vector<Case> cases;
  cases.push_back(
      {.what = "refused",
       .exchanges = get,
       .error = http_error(Fault::kConnectionRefused, "198.51.100.7", 9),
       .hints = {"hint: the printer redirected /api/printer to "
                 "http://198.51.100.7:9/api/printer, and nothing listens at "
                 "198.51.100.7:9"}});
  cases.push_back(
      {.what = "not resolved",
       .exchanges = get,
       .error = http_error(Fault::kNameNotResolved, "elsewhere.invalid"),
       .hints = {"hint: the printer redirected /api/printer to "
                 "http://198.51.100.7:9/api/printer, and the name "
                 "elsewhere.invalid does not resolve"}});
  cases.push_back(
      {.what = "no reply head",
       .exchanges = get,
       .error = http_error(Fault::kHeadTimeout, "198.51.100.7", 9),
       .hints = {"hint: the printer redirected /api/printer to "
                 "http://198.51.100.7:9/api/printer, and no reply came from "
                 "198.51.100.7:9 within 30 s"}});
  cases.push_back({.what = "a cause without a hint",
                   .exchanges = get,
                   .error = http_error(Fault::kOther, "198.51.100.7", 9)});
  // The key was not sent there.
  cases.push_back(
      {.what = "401 there",
       .exchanges = {redirected(kStatus401)},
       .error = json_error(),
       .hints = {"hint: the printer redirected /api/printer to "
                 "http://198.51.100.7:9/api/printer, which refused it (401 "
                 "Unauthorized): the API key goes to the printer's address "
                 "only, never where a redirect leads"}});
  cases.push_back(
      {.what = "404 there",
       .exchanges = {redirected(kStatus404)},
       .error = json_error(),
       .hints = {"hint: the printer redirected /api/printer to "
                 "http://198.51.100.7:9/api/printer, which answered 404 Not "
                 "Found, not a status report"}});
  cases.push_back(
      {.what = "the upload refused there",
       .exchanges = {redirected(
           reply(HttpMethod::kPut, "/u", 409, "Conflict"))},
       .load = true,
       .hints = {"hint: the printer did not store the file (409 Conflict from "
                 "http://198.51.100.7:9/api/printer after a redirect): the "
                 "name printed above is not on the printer"}});
  check(cases);
  for (const Case& c : cases) {
    for (const std::string& hint : hints_of(c)) {
      EXPECT_EQ(hint.find("ip_addr"), std::string::npos) << hint;
      EXPECT_EQ(hint.find("api_key"), std::string::npos) << hint;
    }
  }
}

TEST(HintsTest, WhichFileFailed) {
  std::vector<Case> cases;
  cases.push_back({.what = "no configuration",
                   .error = file_error(ENOENT),
                   .configured = false,
                   .hints = {"hint: there is no configuration file at "
                             "printer.toml (the path given to -p)"}});
  // `-p part.bgcode load printer.toml`: the configuration is the print file.
  cases.push_back({.what = "configuration not UTF-8",
                   .error = file_error(0),
                   .configured = false,
                   .load = true,
                   .hints = {"hint: the configuration file printer.toml is not "
                             "UTF-8 text: -p takes the configuration, and load "
                             "the file to upload"}});
  cases.push_back({.what = "configuration unreadable",
                   .error = file_error(EACCES),
                   .configured = false,
                   .hints = {"hint: the file that could not be read is the "
                             "configuration file printer.toml (given to -p)"}});
  cases.push_back(
      {.what = "no file to upload",
       .error = file_error(ENOENT),
       .load = true,
       .hints = {"hint: there is no file to upload at part.bgcode"}});
  cases.push_back(
      {.what = "file to upload unreadable",
       .error = file_error(EISDIR),
       .load = true,
       .hints = {"hint: the file that failed is the file to upload, "
                 "part.bgcode"}});
  check(cases);
}

// `-p part.gcode load printer.toml`: the configuration is a print file that
// reads as text, and fails as TOML.
TEST(HintsTest, TheFilesSwapped) {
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

// `load printer.toml`: the key went to the printer in the file.
TEST(HintsTest, AConfigurationUploaded) {
  std::vector<Case> cases;
  cases.push_back({.what = "stored",
                   .exchanges = {kUploadStored},
                   .load = true,
                   .hints = {"hint: the file uploaded, part.bgcode, is a "
                             "configuration, and the printer now stores it "
                             "with its API key under the name printed above: "
                             "delete it there, and give load the file to "
                             "print"},
                   .upload_holds_key = true});
  cases.push_back(
      {.what = "stored, not printed",
       .exchanges = {kUploadStored,
                     reply(HttpMethod::kPost, "/u", 415, "Unsupported")},
       .load = true,
       .hints = {"hint: the file is stored, but the printer did not start "
                 "printing it (415 Unsupported)",
                 "hint: the file uploaded, part.bgcode, is a configuration, "
                 "and the printer now stores it with its API key under the "
                 "name written to standard output: delete it there, and give "
                 "load the file to print"},
       .output_above = false,
       .upload_holds_key = true});
  cases.push_back(
      {.what = "refused",
       .exchanges = {reply(HttpMethod::kPut, "/u", 500, "Busy")},
       .load = true,
       .hints = {"hint: the printer did not store the file (500 Busy): the "
                 "name printed above is not on the printer",
                 "hint: the file uploaded, part.bgcode, is a configuration, "
                 "and its API key went to the printer in it, though the "
                 "printer did not store it: load takes the file to print"},
       .upload_holds_key = true});
  cases.push_back({.what = "not sent",
                   .exchanges = {no_reply(HttpMethod::kPut, "/u")},
                   .error = http_error(Fault::kOther),
                   .load = true,
                   .upload_holds_key = true});
  check(cases);
}

TEST(HintsTest, AKeyThatOthersCanRead) {
  std::vector<Case> cases;
  cases.push_back({.what = "others can read it",
                   .exchanges = {kStatusOk, kStatusOk},
                   .mode = 0644,
                   .hints = {"hint: printer.toml holds the API key, and other "
                             "users can read it (mode 644): chmod 600 "
                             "printer.toml"}});
  cases.push_back({.what = "the group can read it",
                   .mode = 0640,
                   .hints = {"hint: printer.toml holds the API key, and other "
                             "users can read it (mode 640): chmod 600 "
                             "printer.toml"}});
  cases.push_back({.what = "only its owner", .mode = 0600});
  cases.push_back({.what = "not a regular file", .mode = std::nullopt});
  check(cases);

  // No key, nothing to keep; a path that a shell would split is quoted.
  RunFacts facts;
  facts.config_path = "my printer's.toml";
  facts.printer = ConfiguredPrinter{"192.168.1.20", false};
  facts.config_mode = 0666;
  EXPECT_TRUE(hints_for(facts).empty());
  facts.printer->has_api_key = true;
  EXPECT_EQ(hints_for(facts),
            std::vector<std::string>{
                "hint: my printer's.toml holds the API key, and other users "
                "can read it (mode 666): chmod 600 'my printer'\\''s.toml'"});
  // A path with what a terminal acts on goes in $'...', whose escapes the
  // shell reads; the rest of the hint shows it escaped.
  const struct {
    const char* path;
    const char* word;
  } controls[] = {
      {"a\nb.toml", "$'a\\x0ab.toml'"},
      {"it's \x1b[2J.toml", "$'it\\'s \\x1b[2J.toml'"},
      {"back\\slash\t\xff\xc3\xa9.toml",
       "$'back\\\\slash\\x09\\xff\xc3\xa9.toml'"},
      {"\xe2\x80\xae.toml", "$'\\xe2\\x80\\xae.toml'"},
  };
  for (const auto& c : controls) {
    facts.config_path = c.path;
    const std::vector<std::string> hints = hints_for(facts);
    ASSERT_EQ(hints.size(), 1u) << c.path;
    EXPECT_TRUE(hints[0].ends_with(std::string("chmod 600 ") + c.word))
        << hints[0];
  }
}

}  // namespace
}  // namespace vandrel
