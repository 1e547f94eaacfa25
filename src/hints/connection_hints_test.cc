// The hints about the connection and the address: the exact lines for the
// run's values.
#include <gtest/gtest.h>

#include "hints/hint_cases.h"

namespace vandrel::hint_cases {
namespace {

TEST(ConnectionHintsTest, ConnectionFaultsToldApart) {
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

TEST(ConnectionHintsTest, WhatIpAddrTakes) {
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

// Blanks around the address and ports that are no port: the URL cannot be
// formed, nothing is sent, and the hint names the value.
TEST(ConnectionHintsTest, BlanksAndPortsInIpAddr) {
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

// Through a proxy, a failure or an error answer may be the proxy's: the hint
// names the proxy and its variable, and does not blame the printer.
TEST(ConnectionHintsTest, ThroughAProxy) {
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

// Where a redirect led to another origin, the hint names the redirect and
// gives no advice on ip_addr or api_key: neither was the cause there.
TEST(ConnectionHintsTest, WhereARedirectLed) {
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

}  // namespace
}  // namespace vandrel::hint_cases
