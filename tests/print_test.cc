// `vandrel print` end to end against the fake printer: the request it makes,
// the reply it prints, how it fails, and its time-outs. The HTTP client's
// other defaults as the printer sees them are in http_client_defaults_test.cc.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class PrintTest : public ::testing::Test {
 protected:
  // Runs `vandrel -p CONFIG print FILE_ID` with a configuration of `api_key`
  // and `ip_addr`.
  RunResult print(std::string_view api_key, std::string_view ip_addr,
                  const RunOptions& options = {},
                  const std::string& file_id = kFileId) {
    return run_vandrel(
        {"-p", dir_.write_config(api_key, ip_addr), "print", file_id}, options);
  }

  // The start of the report of a request to `printer_` that failed in
  // sending.
  std::string send_failure(const std::string& address,
                           const std::string& path = kPath) {
    return "Error: HttpError(error sending request for http://" + address +
           path + ": ";
  }

  TempDir dir_;
  FakePrinter printer_;
};

TEST_F(PrintTest, PostsToTheCanonicalPathFromEveryForm) {
  struct Case {
    const char* file_id;
    const char* path;
  };
  const Case cases[] = {
      {"5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35", kPath},
      {"5D0C2A4E-8F13-4B7A-9C62-0E1F4D7A8B35", kPath},
      {"5d0c2a4e8f134b7a9c620e1f4d7a8b35", kPath},
      {"{5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35}", kPath},
      {"urn:uuid:5D0C2A4E-8f13-4b7a-9c62-0e1f4d7a8b35", kPath},
      {"00000000-0000-0000-0000-000000000000",
       "/api/v1/files/usb/00000000-0000-0000-0000-000000000000.bgcode"},
  };
  printer_.set_default_reply(Reply::text(200, "OK"));
  for (const Case& c : cases) {
    const auto before = printer_.requests().size();
    const RunResult result = print("key", printer_.address(), {}, c.file_id);
    EXPECT_EQ(result.status, 0) << c.file_id << ": " << result.err;
    EXPECT_EQ(result.out, "OK\n") << c.file_id;
    EXPECT_EQ(result.err, "") << c.file_id;
    const auto requests = printer_.requests();
    ASSERT_EQ(requests.size(), before + 1) << c.file_id;
    const ReceivedRequest& request = requests.back();
    EXPECT_EQ(request.request_line, std::string("POST ") + c.path + " HTTP/1.1")
        << c.file_id;
    // Only "X-Api-Key" and "Content-Type" besides the client's own; no
    // length header, no body.
    EXPECT_EQ(header_lines(request), print_headers(printer_.address(), "key"))
        << c.file_id;
    EXPECT_EQ(request.body_size, 0u) << c.file_id;
  }
}

TEST_F(PrintTest, KeysGoOutUnchanged) {
  // The fake printer trims the blanks around a value, as HTTP allows.
  struct Case {
    const char* api_key;
    const char* received;
  };
  const Case cases[] = {
      {"", ""},
      {"a\tb c", "a\tb c"},
      {"  padded ", "padded"},
      {"cl\xc3\xa9", "cl\xc3\xa9"},
  };
  printer_.set_default_reply(Reply::text(200, "OK"));
  for (const Case& c : cases) {
    const RunResult result = print(c.api_key, printer_.address());
    EXPECT_EQ(result.status, 0) << result.err;
    const auto requests = printer_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("x-api-key"), c.received) << c.api_key;
  }
}

TEST_F(PrintTest, PrintsTheReplyAndALineFeedWhateverTheStatus) {
  struct Case {
    int status;
    const char* body;
    const char* out;
  };
  const Case cases[] = {
      {200, "OK\n", "OK\n\n"},
      {200, "", "\n"},
      {204, "", "\n"},
      {401, "<html><body>Unauthorized</body></html>",
       "<html><body>Unauthorized</body></html>\n"},
      {404, "File not found", "File not found\n"},
      {409, "{\"title\":\"Conflict\"}", "{\"title\":\"Conflict\"}\n"},
      {500, "", "\n"},
  };
  for (const Case& c : cases) {
    printer_.on("POST", kPath, Reply::text(c.status, c.body));
    const RunResult result = print("key", printer_.address());
    EXPECT_EQ(result.status, 0) << c.status;
    EXPECT_EQ(result.out, c.out) << c.status;
    EXPECT_EQ(result.err, "") << c.status;
  }
}

TEST_F(PrintTest, DecodesTheReplyByItsCharset) {
  struct Case {
    const char* content_type;
    std::string body;
    const char* out;
  };
  const Case cases[] = {
      // The label iso-8859-1 means windows-1252, where 0x80 is the euro sign.
      {"text/plain; charset=iso-8859-1", "caf\xe9 \x80",
       "caf\xc3\xa9 \xe2\x82\xac\n"},
      {"text/plain", "caf\xe9", "caf\xef\xbf\xbd\n"},
      {"text/plain; charset=utf-16le", std::string("o\0k\0", 4), "ok\n"},
  };
  for (const Case& c : cases) {
    printer_.on("POST", kPath, Reply::text(200, c.body, c.content_type));
    const RunResult result = print("key", printer_.address());
    EXPECT_EQ(result.status, 0) << c.content_type << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.content_type;
  }
}

TEST_F(PrintTest, FailuresPrintNothing) {
  const std::string unused = "127.0.0.1:" + std::to_string(unused_port());
  const std::string address = printer_.address();
  struct Case {
    std::string config;
    std::string err_prefix;
    std::string err_end;
  };
  auto config = [](const std::string& api_key, const std::string& ip_addr) {
    return "[printer]\nmodel = \"prusa-mk4\"\napi_key = \"" + api_key +
           "\"\nip_addr = \"" + ip_addr + "\"\n";
  };
  const std::string bad_key_prefix =
      "Error: HttpError(error building request for http://" + address + kPath +
      ": the value of header `X-Api-Key` holds the byte ";
  const std::string bad_url_prefix =
      "Error: HttpError(error building request: the printer's address does "
      "not form a URL (";
  const Case cases[] = {
      {config("key", unused), send_failure(unused), ")\n"},
      {config("key", "fe80::1"), bad_url_prefix, ")\n"},
      {config("key", address + " "), bad_url_prefix, ")\n"},
      {config("key", "127.0.0.1 "), bad_url_prefix, ")\n"},
      {config("line\\nfeed", address), bad_key_prefix,
       "0x0a, which a header value cannot hold)\n"},
      {config("carriage\\rreturn", address), bad_key_prefix,
       "0x0d, which a header value cannot hold)\n"},
      {config("del\\u007f", address), bad_key_prefix,
       "0x7f, which a header value cannot hold)\n"},
  };
  for (const Case& c : cases) {
    const RunResult result = run_vandrel(
        {"-p", dir_.write_file("printer.toml", c.config), "print", kFileId});
    EXPECT_EQ(result.status, 1) << c.config;
    EXPECT_EQ(result.out, "") << c.config;
    EXPECT_TRUE(result.err.starts_with(c.err_prefix) &&
                result.err.ends_with(c.err_end))
        << c.config << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
        << result.err;
  }
  // Nothing of the bad keys and addresses went out.
  EXPECT_EQ(printer_.connection_count(), 0u);
}

// An address that gives no host of its own would have the URL take one from
// what follows it: a scheme written into ip_addr would be read as a host
// named "http" after our own "http://", an empty one would make the path's
// "api" the host, and a search domain or a hosts entry may resolve either.
// A proxy that every request would reach shows that none goes out.
TEST_F(PrintTest, AnAddressThatNamesNoHostSendsNothing) {
  const std::string scheme = "takes no scheme, but begins with ";
  const struct {
    std::string ip_addr;
    std::string cause;
  } cases[] = {
      {"http://user:s3cr3t@192.0.2.1", scheme + "\"http://\""},
      {"HTTPS://user:s3cr3t@192.0.2.1:8443/", scheme + "\"https://\""},
      {"Http://" + printer_.address(), scheme + "\"http://\""},
      {"", "is empty"},
      {"  ", "holds nothing but blanks"},
      {"/", "begins with \"/\", so it names no host"},
      {"/api", "begins with \"/\", so it names no host"},
      {"http:/" + printer_.address(), scheme + "\"http:/\""},
      {"https:/127.0.0.1", scheme + "\"https:/\""},
      {"ftp://" + printer_.address(), scheme + "\"ftp://\""},
      {"HTTP:\\\\127.0.0.1", scheme + "\"http:\\\\\""},
      {"http//" + printer_.address(),
       "begins with \"http//\", which would make http its host"},
  };
  RunOptions via_proxy;
  via_proxy.env = {{"http_proxy", printer_.url("")},
                   {"https_proxy", printer_.url("")},
                   {"all_proxy", printer_.url("")}};
  for (const auto& c : cases) {
    const RunResult result = print("key", c.ip_addr, via_proxy);
    EXPECT_EQ(result.status, 1) << c.ip_addr;
    EXPECT_EQ(result.out, "") << c.ip_addr;
    EXPECT_EQ(result.err,
              "Error: HttpError(error building request: the printer's "
              "address " +
                  c.cause + ")\n")
        << c.ip_addr;
  }
  EXPECT_EQ(printer_.connection_count(), 0u);
}

TEST_F(PrintTest, ReusesTheConnectionForASecondRequest) {
  printer_.on("POST", kPath, Reply::redirect(307, "/moved"));
  printer_.on("POST", "/moved", Reply::text(200, "moved here"));
  const RunResult result = print("key", printer_.address());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "moved here\n");
  const auto requests = printer_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].request_line, "POST /moved HTTP/1.1");
  EXPECT_EQ(requests[1].connection_index, 0u);
  EXPECT_EQ(requests[1].index_on_connection, 1u);
  // The same origin keeps the key.
  EXPECT_EQ(header_lines(requests[1]),
            print_headers(printer_.address(), "key"));
}

// These wait out the client's real 30 s.
class PrintTimeoutSlow : public PrintTest {};

TEST_F(PrintTimeoutSlow, NoReplyHeadWithin30Seconds) {
  printer_.on("POST", kPath, Reply::never_answer());
  RunOptions options;
  options.timeout = seconds(60);
  const RunResult result = print("key", printer_.address(), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, send_failure(printer_.address()) +
                            "timed out: no reply head within 30 s)\n");
  // The phase ends when it runs out (deadlines_test.cc shows that no wait
  // outlasts it); the upper bound leaves room for a slow start and is still
  // far from 60 s.
  EXPECT_GE(result.elapsed, seconds(30));
  EXPECT_LT(result.elapsed, seconds(40));
}

TEST_F(PrintTimeoutSlow, BodyStalledAfterTheHead) {
  Reply stalled = Reply::text(200, "partial");
  stalled.content_length = 100;
  stalled.ending = Reply::Ending::kHold;
  printer_.on("POST", kPath, stalled);
  RunOptions options;
  options.timeout = seconds(60);
  const RunResult result = print("key", printer_.address(), options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: HttpError(error reading body for http://" +
                            printer_.address() + kPath +
                            ": timed out: the body was not complete 30 s "
                            "after the reply head)\n");
  EXPECT_GE(result.elapsed, seconds(30));
  EXPECT_LT(result.elapsed, seconds(40));
}

TEST_F(PrintTimeoutSlow, SteadyBodyAfterATimelyHeadIsNotCut) {
  // Every byte alone, a quarter second apart: the head (about 70 bytes)
  // takes some 17 s, the body 15 s more, over 30 s in all.
  Reply steady = Reply::text(200, std::string(60, 'b'));
  steady.drip = milliseconds(250);
  printer_.on("POST", kPath, steady);
  RunOptions options;
  options.timeout = seconds(60);
  const RunResult result = print("key", printer_.address(), options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(60, 'b') + "\n");
  EXPECT_GT(result.elapsed, seconds(30));
}

}  // namespace
}  // namespace vandrel::testing
