// End-to-end tests of `info`: the two requests, the status and storage blocks
// byte for byte, and what stays printed when a step fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_printer.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

// Runs the program's `info` command against a fake printer and compares its exact output, error
// text and exit status. The tests register replies by method and path, then start a run whose
// configuration file points at the fake printer's address, and finally read back the requests it
// recorded. Replies have to be registered before the run starts. The status block is printed
// before the storages are decoded, so a late failure leaves it on standard output, while the
// storage blocks appear all together or not at all.
constexpr const char* kStorageReply =
    R"({"storage_list":[{"path":"/usb/","name":"usb","type":"USB","read_only":false,)"
    R"("available":true},{"path":"/flash/","name":"Internal","type":"LOCAL",)"
    R"("read_only":false,"available":true}]})";

// What `info` prints for kPrintingStatus. Whole temperatures carry no decimals (60) and others
// keep theirs (215.5). The tests compare it as a whole, so a changed tab or blank line fails them.
constexpr const char* kStatusBlock =
    "\n--------------------\nSTATE:\tPrinting\nNOZZLE:\t215.5\nBED:\t60\n"
    "--------------------\n\n";

// JSON as the printer serves it: chunked, on a connection that stays open.
Reply json(std::string_view body, int status = 200) {
  Reply reply = Reply::text(status, std::string(body), "application/json");
  reply.framing = Reply::Framing::kChunked;
  // Small chunks make the body arrive in pieces that ignore JSON tokens: the first 7 bytes of
  // kStorageReply are just `{"stora`. A client that decoded chunk by chunk would fail here.
  reply.chunk_sizes = {7, 100};
  return reply;
}

class InfoTest : public ::testing::Test {
 protected:
  // Writes the configuration anew on each call, with the fake printer's address and the key that
  // the header checks expect.
  RunResult run_info() {
    return run_vandrel(
        {"-p", dir_.write_config("key-123", printer_.address()), "info"});
  }

  TempDir dir_;
  FakePrinter printer_;
};

TEST_F(InfoTest, WorkedExampleByteForByte) {
  printer_.on("GET", "/api/printer", json(kPrintingStatus));
  printer_.on("GET", "/api/v1/storage", json(kStorageReply));

  const RunResult result = run_info();
  // Storages are numbered from 0 in reply order. The type, read_only and available fields of
  // kStorageReply leave no trace in the output.
  EXPECT_EQ(
      result.out,
      std::string(kStatusBlock) +
          "\n------------------\nSTORAGE: 0\n  PATH:\t/usb/\n  NAME:\tusb\n"
          "--------------------\n\n"
          "\n------------------\nSTORAGE: 1\n  PATH:\t/flash/\n"
          "  NAME:\tInternal\n--------------------\n\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  const std::vector<ReceivedRequest> requests = printer_.requests();
  // Asserted rather than expected, because the lines below index both requests.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].request_line, "GET /api/printer HTTP/1.1");
  EXPECT_EQ(requests[1].request_line, "GET /api/v1/storage HTTP/1.1");
  for (const ReceivedRequest& request : requests) {
    EXPECT_EQ(request.header("x-api-key"), "key-123");
    EXPECT_EQ(request.header("accept"), "*/*");
    EXPECT_EQ(request.body_size, 0u);
  }
  // Both requests of a run share one connection.
  EXPECT_EQ(requests[1].connection_index, requests[0].connection_index);
}

TEST_F(InfoTest, RepliesThatDecode) {
  // Records may also come as arrays with their fields in order: `[[-0, 215], ["Idle"]]` is bed -0,
  // nozzle 215, then the state. 1e39 exceeds the largest float, about 3.4e38, and so prints as
  // inf. Strings go out unescaped, which is why the tab in a name stays a tab.
  const struct {
    const char* name;
    std::string printer_reply;
    std::string storage_reply;
    std::string out;
  } cases[] = {
      {"no storage", std::string(kPrintingStatus), R"({"storage_list":[]})",
       kStatusBlock},
      {"array forms, integral and negative zero", R"([[-0, 215], ["Idle"]])",
       R"([[["/usb/", "usb"]]])",
       "\n--------------------\nSTATE:\tIdle\nNOZZLE:\t215\nBED:\t-0\n"
       "--------------------\n\n\n------------------\nSTORAGE: 0\n  "
       "PATH:\t/usb/\n"
       "  NAME:\tusb\n--------------------\n\n"},
      {"beyond float range, empty state, tab in a name",
       R"({"telemetry":{"temp-bed":1e39,"temp-nozzle":-1e39},"state":{"text":""}})",
       R"({"storage_list":[{"path":"/a b/","name":"tab\there"}]})",
       "\n--------------------\nSTATE:\t\nNOZZLE:\t-inf\nBED:\tinf\n"
       "--------------------\n\n\n------------------\nSTORAGE: 0\n  PATH:\t/a "
       "b/\n"
       "  NAME:\ttab\there\n--------------------\n\n"},
      {"an error status whose body is a valid record is shown",
       R"({"telemetry":{"temp-bed":21.3,"temp-nozzle":0.1},"state":{"text":"Busy"}})",
       R"({"storage_list":[]})",
       "\n--------------------\nSTATE:\tBusy\nNOZZLE:\t0.1\nBED:\t21.3\n"
       "--------------------\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All the cases answer with 503, not just the one named for it: the body decides, not the
    // status. Registering the same path again has to replace the reply of the case before.
    printer_.on("GET", "/api/printer", json(c.printer_reply, 503));
    printer_.on("GET", "/api/v1/storage", json(c.storage_reply));
    const RunResult result = run_info();
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(InfoTest, FailuresKeepWhatWasPrintedBefore) {
  // Columns count from 1. In `{"error":"unauthorized"}` the missing field shows at the closing
  // brace, column 24. In the last case, the null occupies columns 69 to 72 and the error names its
  // end. That case's first storage is valid but still not printed.
  const struct {
    const char* name;
    Reply printer_reply;
    Reply storage_reply;
    std::string out;
    std::string err;
  } cases[] = {
      {"401 without telemetry", json(R"({"error":"unauthorized"})", 401),
       json(kStorageReply), "",
       "Error: JsonError(missing field `telemetry` at line 1 column 24)\n"},
      {"an HTML error page", Reply::text(500, "<html>oops</html>", "text/html"),
       json(kStorageReply), "",
       "Error: JsonError(expected value at line 1 column 1)\n"},
      {"a bad storage anywhere prints no storage block", json(kPrintingStatus),
       json(
           R"({"storage_list":[{"path":"/usb/","name":"usb"},{"path":"/x/","name":null}]})"),
       kStatusBlock,
       "Error: JsonError(invalid type: null, expected a string at line 1 "
       "column 72)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    printer_.on("GET", "/api/printer", c.printer_reply);
    printer_.on("GET", "/api/v1/storage", c.storage_reply);
    const RunResult result = run_info();
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(InfoTest, SecondRequestFailingLeavesTheStatusBlock) {
  printer_.on("GET", "/api/printer", json(kPrintingStatus));
  Reply cut = json(kStorageReply);
  // The head gets through and the connection is reset inside the body, so the error speaks of
  // reading the body rather than of sending the request.
  cut.cut_after = 10;
  cut.ending = Reply::Ending::kReset;
  printer_.on("GET", "/api/v1/storage", cut);

  const RunResult result = run_info();
  EXPECT_EQ(result.out, kStatusBlock);
  // rfind with position 0 is a test for a prefix. The cause after the last colon is left open and
  // shown if the test fails.
  EXPECT_EQ(result.err.rfind("Error: HttpError(error reading body for http://" +
                                 printer_.address() + "/api/v1/storage: ",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(result.status, 1);
}

// Uses no fixture, since a running fake printer would be listening. The very first request fails,
// so there is no status block either.
TEST(InfoNoPrinterTest, NothingListeningIsAnHttpError) {
  TempDir dir;
  const std::string address = "127.0.0.1:" + std::to_string(unused_port());
  const RunResult result =
      run_vandrel({"-p", dir.write_config("k", address), "info"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err.rfind("Error: HttpError(error sending request for http://" +
                           address + "/api/printer: ",
                       0),
      0u)
      << result.err;
  EXPECT_EQ(result.status, 1);
}

// The printer stops answering after the first request: the status block, then
// the 30 s head time-out.
TEST(InfoTimeoutSlow, SilentSecondReplyTimesOutAfterThirtySeconds) {
  TempDir dir;
  FakePrinter printer;
  printer.on("GET", "/api/printer", json(kPrintingStatus));
  printer.on("GET", "/api/v1/storage", Reply::never_answer());
  RunOptions options;
  // The run's own ceiling has to lie above the 40 s checked below, or it could end the program
  // before its time-out is measured.
  options.timeout = std::chrono::seconds(50);
  const RunResult result = run_vandrel(
      {"-p", dir.write_config("k", printer.address()), "info"}, options);
  EXPECT_EQ(result.out, kStatusBlock);
  EXPECT_NE(result.err.find("HttpError("), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 1);
  EXPECT_GE(result.elapsed, std::chrono::seconds(30));
  EXPECT_LT(result.elapsed, std::chrono::seconds(40));
}

}  // namespace
}  // namespace vandrel::testing
