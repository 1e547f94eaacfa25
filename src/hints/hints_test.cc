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

PrinterExchange reply(HttpMethod method, std::string path, int status,
                      std::string reason) {
  return PrinterExchange{method, std::move(path), status, std::move(reason)};
}
PrinterExchange no_reply(HttpMethod method, std::string path) {
  return PrinterExchange{method, std::move(path), std::nullopt, ""};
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
  CommandKind command = CommandKind::kInfo;
  std::optional<std::uint32_t> mode = 0600;
  UploadMeasure upload{};
  std::vector<std::string> hints{};
};

std::vector<std::string> hints_of(const Case& c) {
  RunFacts facts;
  facts.config_path = "printer.toml";
  facts.command = c.command;
  if (c.command == CommandKind::kLoad) facts.upload_path = "part.bgcode";
  if (c.configured) facts.printer = ConfiguredPrinter{c.ip_addr, true};
  facts.config_mode = c.mode;
  facts.exchanges = c.exchanges;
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
                   .command = CommandKind::kLoad});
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
       .command = CommandKind::kLoad});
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
       .command = CommandKind::kLoad,
       .hints = {"hint: the printer refused the API key (403 Forbidden): "
                 "check api_key in printer.toml",
                 "hint: the printer did not store the file (403 Forbidden): "
                 "the name printed above is not on the printer"}});
  cases.push_back(
      {.what = "print",
       .exchanges = {reply(HttpMethod::kPost, "/p", 401, "")},
       .command = CommandKind::kPrint,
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
       .exchanges = {reply(HttpMethod::kPut, "/u", 409, "Conflict")},
       .command = CommandKind::kLoad,
       .hints = {"hint: the printer did not store the file (409 Conflict): the "
                 "name printed above is not on the printer"}});
  cases.push_back(
      {.what = "load stored, print refused",
       .exchanges = {kUploadStored,
                     reply(HttpMethod::kPost, "/u", 409, "Conflict")},
       .command = CommandKind::kLoad,
       .hints = {"hint: the file is stored, but the printer did not start "
                 "printing it (409 Conflict)"}});
  cases.push_back(
      {.what = "print refused",
       .exchanges = {reply(HttpMethod::kPost, "/p", 404, "Not Found")},
       .command = CommandKind::kPrint,
       .hints = {"hint: the printer did not start the print (404 Not Found)"}});
  // The printer's reason is its own text: escaped, and cut.
  cases.push_back(
      {.what = "print: a reason of the printer's own",
       .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                           "Bad\x1b[2J" + std::string(60, 'x'))},
       .command = CommandKind::kPrint,
       .hints = {"hint: the printer did not start the print (500 Bad\\x1b[2J" +
                 std::string(33, 'x') + ")"}});
  // Cut on a character's boundary, and no byte or character that a terminal
  // acts on.
  cases.push_back({.what = "print: a character at the cut",
                   .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                                       std::string(39, 'x') + "\xc3\xa9")},
                   .command = CommandKind::kPrint,
                   .hints = {"hint: the printer did not start the print (500 " +
                             std::string(39, 'x') + ")"}});
  cases.push_back(
      {.what = "print: 8-bit controls and bidi",
       .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                           "\x9b"
                           "2J\xc2\x9b\xe2\x80\xae\xe2\x80\xa8\xff")},
       .command = CommandKind::kPrint,
       .hints = {"hint: the printer did not start the print (500 "
                 "\\x9b2J\\u{9b}\\u{202e}\\u{2028}\\xff)"}});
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
  cases.push_back(
      {.what = "not resolved",
       .exchanges = get,
       .error = http_error(Fault::kNameNotResolved, "printer.local"),
       .hints = {"hint: the name printer.local does not resolve: "
                 "check ip_addr in printer.toml, or give the "
                 "printer's IP address"}});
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
                     .command = CommandKind::kLoad,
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
                   .command = CommandKind::kPrint,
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
       .command = CommandKind::kLoad,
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
       .command = CommandKind::kLoad,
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
                   .command = CommandKind::kLoad,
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
       .command = CommandKind::kLoad,
       .hints = {"hint: there is no file to upload at part.bgcode"}});
  cases.push_back(
      {.what = "file to upload unreadable",
       .error = file_error(EISDIR),
       .command = CommandKind::kLoad,
       .hints = {"hint: the file that failed is the file to upload, "
                 "part.bgcode"}});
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
}

}  // namespace
}  // namespace vandrel
