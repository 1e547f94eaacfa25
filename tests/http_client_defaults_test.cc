// The HTTP client's defaults as the printer sees them, end to end through
// `vandrel print` against the fake printer: the proxy variables, user
// information, redirects, what the client refuses to send, and the body cap.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

HttpServerOptions on_host(std::string host) {
  HttpServerOptions options;
  options.host = std::move(host);
  return options;
}

class HttpClientDefaults : public ::testing::Test {
 protected:
  // Runs `vandrel -p CONFIG print FILE_ID` with a configuration of `api_key`
  // and `ip_addr`.
  RunResult print(std::string_view api_key, std::string_view ip_addr,
                  const RunOptions& options = {}) {
    return run_vandrel(
        {"-p", dir_.write_config(api_key, ip_addr), "print", kFileId}, options);
  }

  // A print whose requests' targets are checked: to the printer's address
  // and `ip_suffix`, through `proxy` when `proxied`. The request for
  // `redirected` is answered with a redirect to `location` when there is
  // one; every other with "done".
  struct TargetCase {
    std::string ip_suffix;
    std::optional<std::string> location;
    bool proxied;
    std::vector<std::string> targets;  // of the requests, in order
  };
  void expect_targets(const TargetCase& c, FakePrinter& proxy,
                      const std::string& redirected) {
    const std::string context = c.ip_suffix + " " + c.location.value_or("") +
                                (c.proxied ? " (proxied)" : "");
    FakePrinter& receiver = c.proxied ? proxy : printer_;
    std::vector<Reply> replies;
    if (c.location) replies.push_back(Reply::redirect(307, *c.location));
    replies.push_back(Reply::text(200, "done"));
    receiver.on("POST", "*", Reply::text(200, "done"));
    receiver.on("POST", redirected, replies);
    const auto before = receiver.requests().size();
    RunOptions options;
    if (c.proxied) options.env = {{"http_proxy", "http://" + proxy.address()}};
    const RunResult result =
        print("key", printer_.address() + c.ip_suffix, options);
    EXPECT_EQ(result.status, 0) << context << ": " << result.err;
    EXPECT_EQ(result.out, "done\n") << context;
    const auto requests = receiver.requests();
    ASSERT_EQ(requests.size(), before + c.targets.size()) << context;
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      EXPECT_EQ(requests[before + i].request_line,
                "POST " + c.targets[i] + " HTTP/1.1")
          << context;
    }
  }

  TempDir dir_;
  FakePrinter printer_;
};

TEST_F(HttpClientDefaults, ProxyVariablesInBothCases) {
  FakePrinter proxy;
  proxy.on("POST", kPath, Reply::text(200, "from the proxy"));
  printer_.on("POST", kPath, Reply::text(200, "from the printer"));
  const std::string via = "http://" + proxy.address();
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(unused_port());
  using Env = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Env env;
    bool proxied;
  };
  const Case cases[] = {
      {{{"http_proxy", via}}, true},
      {{{"HTTP_PROXY", via}}, true},
      {{{"all_proxy", via}}, true},
      {{{"ALL_PROXY", via}}, true},
      {{{"http_proxy", via}, {"HTTP_PROXY", nowhere}}, true},
      {{{"http_proxy", via}, {"no_proxy", "printer.invalid"}}, true},
      {{{"https_proxy", via}}, false},
      {{{"HTTPS_PROXY", via}}, false},
      {{{"http_proxy", via}, {"no_proxy", "127.0.0.1"}}, false},
      {{{"http_proxy", via}, {"no_proxy", "printer.invalid, 127.0.0.0/8"}},
       false},
      {{{"HTTP_PROXY", via}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{{"ALL_PROXY", via}, {"NO_PROXY", "*"}}, false},
      // Run by a CGI web server, HTTP_PROXY is a request's "Proxy" header.
      {{{"HTTP_PROXY", via}, {"REQUEST_METHOD", "GET"}}, false},
      {{{"http_proxy", via}, {"REQUEST_METHOD", "GET"}}, true},
      {{{"HTTP_PROXY", nowhere}, {"ALL_PROXY", via}, {"REQUEST_METHOD", "GET"}},
       true},
  };
  for (const Case& c : cases) {
    std::string context;
    for (const auto& [name, value] : c.env) context += name + "=" + value + " ";
    const auto proxy_before = proxy.requests().size();
    const auto printer_before = printer_.requests().size();
    RunOptions options;
    options.env = c.env;
    const RunResult result = print("key", printer_.address(), options);
    EXPECT_EQ(result.status, 0) << context << result.err;
    EXPECT_EQ(result.out, c.proxied ? "from the proxy\n" : "from the printer\n")
        << context;
    const auto proxied = proxy.requests();
    const auto direct = printer_.requests();
    ASSERT_EQ(proxied.size(), proxy_before + (c.proxied ? 1 : 0)) << context;
    ASSERT_EQ(direct.size(), printer_before + (c.proxied ? 0 : 1)) << context;
    if (c.proxied) {
      // The absolute form, and the same headers as without the proxy.
      EXPECT_EQ(proxied.back().request_line,
                "POST http://" + printer_.address() + kPath + " HTTP/1.1");
      EXPECT_EQ(header_lines(proxied.back()),
                print_headers(printer_.address(), "key"));
    }
  }
}

TEST_F(HttpClientDefaults, UserInformationBecomesBasicAuthorization) {
  struct Case {
    const char* user_info;
    const char* authorization;
  };
  const Case cases[] = {
      // user:p@ss, percent-decoded
      {"us%65r:p%40ss@", "Basic dXNlcjpwQHNz"},
      {"admin@", "Basic YWRtaW46"},
      {":secret@", "Basic OnNlY3JldA=="},
  };
  printer_.on("POST", kPath, Reply::text(200, "OK"));
  for (const Case& c : cases) {
    const RunResult result = print("key", c.user_info + printer_.address());
    EXPECT_EQ(result.status, 0) << c.user_info << result.err;
    const auto requests = printer_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(header_lines(requests.back()),
              (std::vector<std::string>{
                  "host: " + printer_.address(), "accept: */*",
                  std::string("authorization: ") + c.authorization,
                  "x-api-key: key", "content-type: application/octet-stream"}))
        << c.user_info;
  }
}

TEST_F(HttpClientDefaults, UserInformationStaysOutOfErrorReports) {
  const std::string unused = "127.0.0.1:" + std::to_string(unused_port());
  printer_.on("POST", kPath, Reply::redirect(307, "/again"));
  printer_.on("POST", "/again", Reply::redirect(307, "/again"));
  struct Case {
    std::string api_key;
    std::string ip_addr;
  };
  const Case cases[] = {
      {"key", "name:secret@" + unused},
      {"key", "name:secret@" + printer_.address()},
  };
  for (const Case& c : cases) {
    const RunResult result = print(c.api_key, c.ip_addr);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("Error: HttpError(")) << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("name"), std::string::npos) << result.err;
  }
}

// A proxy variable that curl cannot take is quoted in curl's words; its
// password is masked there, whatever else is wrong with it.
TEST_F(HttpClientDefaults, AProxysPasswordStaysOutOfTheErrorLine) {
  for (const char* proxy :
       {"http://user:proxysecret@bad host:3128", "user:proxysecret@bad host:1",
        "http://user:proxy secret@bad:3128", "http://user:proxysecret@[bad:1",
        "socks9://user:proxysecret@127.0.0.1:1"}) {
    RunOptions options;
    options.env = {{"http_proxy", proxy}};
    const RunResult result = print("key", printer_.address(), options);
    EXPECT_EQ(result.status, 1) << proxy;
    EXPECT_TRUE(result.err.starts_with(
        "Error: HttpError(error sending request for http://" +
        printer_.address() + kPath + " through the proxy "))
        << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
  }
  EXPECT_EQ(printer_.connection_count(), 0u);
}

// A request that fails through a proxy says so, so that the proxy is looked
// at and not the printer: its address (password masked) and the variable
// that named it.
TEST_F(HttpClientDefaults, AFailureThroughAProxyNamesTheProxy) {
  const std::string nowhere = "127.0.0.1:" + std::to_string(unused_port());
  for (const char* variable : {"http_proxy", "ALL_PROXY"}) {
    RunOptions options;
    options.env = {{variable, "http://bob:hunter2@" + nowhere}};
    const RunResult result = print("key", printer_.address(), options);
    EXPECT_EQ(result.status, 1) << variable;
    EXPECT_EQ(result.out, "") << variable;
    EXPECT_TRUE(result.err.starts_with(
        "Error: HttpError(error sending request for http://" +
        printer_.address() + kPath + " through the proxy http://bob:***@" +
        nowhere + " (" + variable + "): "))
        << result.err;
    EXPECT_EQ(result.err.find("hunter2"), std::string::npos) << result.err;
  }
  EXPECT_EQ(printer_.connection_count(), 0u);
}

TEST_F(HttpClientDefaults, RedirectToAnotherOriginDropsTheCredentials) {
  FakePrinter other_host(on_host("127.0.0.2"));
  FakePrinter other_port;
  for (FakePrinter* other : {&other_host, &other_port}) {
    other->on("POST", "/elsewhere", Reply::text(200, "elsewhere"));
    printer_.on("POST", kPath, Reply::redirect(307, other->url("/elsewhere")));
    const RunResult result =
        print("key", "name:password@" + printer_.address());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "elsewhere\n");
    const auto requests = other->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        header_lines(requests[0]),
        (std::vector<std::string>{"host: " + other->address(), "accept: */*",
                                  "content-type: application/octet-stream"}));
  }
}

TEST_F(HttpClientDefaults, FollowsNineRedirectsAndFailsOnTheTenth) {
  for (int i = 1; i <= 10; ++i) {
    printer_.on("POST", "/r" + std::to_string(i - 1),
                Reply::redirect(307, "/r" + std::to_string(i)));
  }
  printer_.on("POST", kPath, Reply::redirect(307, "/r1"));
  printer_.on("POST", "/r9", Reply::text(200, "ninth"));
  RunResult result = print("key", printer_.address());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "ninth\n");
  EXPECT_EQ(printer_.requests().size(), 10u);

  printer_.on("POST", "/r9", Reply::redirect(307, "/r10"));
  printer_.on("POST", "/r10", Reply::text(200, "tenth"));
  result = print("key", printer_.address());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Error: HttpError(error following redirect for http://" +
                printer_.address() +
                "/r9: too many redirects (more than 9 in a row))\n");
  EXPECT_EQ(printer_.requests().size(), 20u);
}

// A query that is there but empty ("?" alone) keeps its "?" on the wire: in
// the printer's address, through a proxy, and in a redirect's Location, as
// the URL Standard parses each of them.
TEST_F(HttpClientDefaults, AnEmptyQueryKeepsItsQuestionMark) {
  FakePrinter proxy;
  const std::string absolute = "http://" + printer_.address();
  const TargetCase cases[] = {
      // "http://ADDR?#/api/..." has the path "/", an empty query and the API
      // path as its fragment.
      {"?#", std::nullopt, false, {"/?"}},
      {"/x?#", std::nullopt, false, {"/x?"}},
      {"/x?#", std::nullopt, true, {absolute + "/x?"}},
      {"/x?a#", std::nullopt, true, {absolute + "/x?a"}},
      {"", "/moved?", false, {kPath, "/moved?"}},
      {"", "?", false, {kPath, std::string(kPath) + "?"}},
      {"", "moved?#f", false, {kPath, "/api/v1/files/usb/moved?"}},
      {"", absolute + "/moved? ", false, {kPath, "/moved?"}},
      {"", "/moved?", true, {absolute + kPath, absolute + "/moved?"}},
      {"", "/moved?a", false, {kPath, "/moved?a"}},
      {"", "/moved#?", false, {kPath, "/moved"}},
  };
  for (const TargetCase& c : cases) expect_targets(c, proxy, kPath);
}

// The URL Standard allows the sub-delimiters ("!$&'()*+,;=") and a few more
// in a domain, which libcurl refuses. Such a host fails before anything is
// sent, even where a proxy would take the request; the report shows the host
// as the Standard serializes it, and no user information.
TEST_F(HttpClientDefaults,
       HostsThatTheHttpClientRefusesFailBeforeAnythingIsSent) {
  FakePrinter proxy;
  proxy.on("POST", kPath, Reply::text(200, "from the proxy"));
  RunOptions options;
  options.env = {{"http_proxy", "http://" + proxy.address()}};
  const std::string refused =
      ": the host cannot be used by the HTTP client, which takes only letters, "
      "digits, \"-\", \".\", \"_\" and \"~\" in a host name)\n";
  struct Case {
    std::string ip_addr;
    std::string url_host;  // as the Standard serializes it, with the port
    bool usable;
  };
  const Case cases[] = {
      {"!\"$&'()*+,-.;=_`{}~", "!\"$&'()*+,-.;=_`{}~", false},
      {"$", "$", false},
      {"a%24b", "a$b", false},
      {"xn--ls8h=", "xn--ls8h=", false},
      {"XN--LS8H=", "xn--ls8h=", false},
      {"3,.xn--zca344lmif", "3,.xn--zca344lmif", false},
      {"\u2477.FOUR", "(4).four", false},
      {"name:secret@Printer(2):8080", "printer(2):8080", false},
      // What curl takes: letters, digits, "-", ".", "_", "~"; an ASCII
      // label that begins with "xn--" is only lower-cased.
      {"a_b~c.-X", "a_b~c.-x", true},
      {"XN--A.xn--", "xn--a.xn--", true},
  };
  for (const Case& c : cases) {
    std::string quoted;  // as a TOML basic string
    for (const char ch : c.ip_addr) {
      if (ch == '"' || ch == '\\') quoted += '\\';
      quoted += ch;
    }
    const std::string config =
        "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"key\"\nip_addr = \"" +
        quoted + "\"\n";
    const auto before = proxy.requests().size();
    const RunResult result = run_vandrel(
        {"-p", dir_.write_file("printer.toml", config), "print", kFileId},
        options);
    const std::string url = "http://" + c.url_host + kPath;
    if (c.usable) {
      EXPECT_EQ(result.status, 0) << c.ip_addr << ": " << result.err;
      EXPECT_EQ(result.out, "from the proxy\n") << c.ip_addr;
      const auto requests = proxy.requests();
      ASSERT_EQ(requests.size(), before + 1) << c.ip_addr;
      EXPECT_EQ(requests.back().request_line, "POST " + url + " HTTP/1.1");
      continue;
    }
    EXPECT_EQ(result.status, 1) << c.ip_addr;
    EXPECT_EQ(result.out, "") << c.ip_addr;
    EXPECT_EQ(result.err,
              "Error: HttpError(error building request for " + url + refused)
        << c.ip_addr;
    EXPECT_EQ(proxy.requests().size(), before) << c.ip_addr;
  }
  EXPECT_EQ(proxy.connection_count(), 2u);

  // A redirect to such a host ends the run where the next request is built.
  printer_.on("POST", kPath,
              Reply::redirect(307, "http://name:secret@a$b:8080/x"));
  const RunResult result = print("key", printer_.address());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: HttpError(error building request for http://a$b:8080/x" +
                refused);
  EXPECT_EQ(printer_.requests().size(), 1u);
}

// The request target is the URL Standard's serialization byte for byte: the
// hex digits of percent-encoding in the case that the Standard gives them
// (upper case where it encodes, as written where it keeps them), directly,
// through a proxy and after a relative redirect.
TEST_F(HttpClientDefaults, TheTargetGoesOutAsTheUrlStandardSerializesIt) {
  FakePrinter proxy;
  const std::string absolute = "http://" + printer_.address();
  const std::string file =
      "/api/v1/files/usb/5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35";
  const TargetCase cases[] = {
      {"/\xc3\xa4", std::nullopt, false, {"/%C3%A4" + file + ".bgcode"}},
      {"/\xc3\xa4",
       std::nullopt,
       true,
       {absolute + "/%C3%A4" + file + ".bgcode"}},
      {"/%c3%a4", std::nullopt, false, {"/%c3%a4" + file + ".bgcode"}},
      {"/%7e%7E",
       std::nullopt,
       true,
       {absolute + "/%7e%7E" + file + ".bgcode"}},
      {"/x?q=\xc3\xa4#", std::nullopt, false, {"/x?q=%C3%A4"}},
      {"/x?q=%c3#", std::nullopt, true, {absolute + "/x?q=%c3"}},
      {"/\xc3\xa4",
       "moved",
       false,
       {"/%C3%A4" + file + ".bgcode", "/%C3%A4/api/v1/files/usb/moved"}},
      {"/\xc3\xa4",
       "/%c3%a4/x%C3",
       true,
       {absolute + "/%C3%A4" + file + ".bgcode", absolute + "/%c3%a4/x%C3"}},
  };
  for (const TargetCase& c : cases)
    expect_targets(c, proxy, "/%C3%A4" + file + ".bgcode");
}

// Port 0, which the URL Standard takes, is refused before anything is sent,
// with the reason; a proxy would not be asked either.
TEST_F(HttpClientDefaults, PortZeroFailsBeforeAnythingIsSent) {
  FakePrinter proxy;
  struct Case {
    std::string ip_addr;
    bool proxied;
    std::string url;  // as the error line shows it
  };
  const Case cases[] = {
      {"127.0.0.1:0", false, "http://127.0.0.1:0"},
      {"127.0.0.1:00000", false, "http://127.0.0.1:0"},
      {"name:secret@127.0.0.1:0", false, "http://127.0.0.1:0"},
      {"printer.invalid:0", true, "http://printer.invalid:0"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    if (c.proxied) options.env = {{"http_proxy", "http://" + proxy.address()}};
    const RunResult result = print("key", c.ip_addr, options);
    EXPECT_EQ(result.status, 1) << c.ip_addr;
    EXPECT_EQ(result.out, "") << c.ip_addr;
    EXPECT_EQ(result.err, "Error: HttpError(error building request for " +
                              c.url + kPath +
                              ": the port is 0, which no connection can be "
                              "made to)\n")
        << c.ip_addr;
  }
  EXPECT_EQ(proxy.connection_count(), 0u);
}

TEST_F(HttpClientDefaults, BodyPastTheCapFails) {
  for (const auto framing :
       {Reply::Framing::kContentLength, Reply::Framing::kChunked}) {
    Reply huge = Reply::text(200, std::string(std::size_t{1} << 20, 'a'));
    huge.framing = framing;
    huge.body_repeats = 65;
    printer_.on("POST", kPath, huge);
    const RunResult result = print("key", printer_.address());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Error: HttpError(error reading body for http://" +
                  printer_.address() + kPath +
                  ": the reply body is longer than the limit of 67108864 "
                  "bytes)\n");
  }
}

}  // namespace
}  // namespace vandrel::testing
