// The printer model without sockets: requests built as the server would hand
// them over, and the replies compared with the printer's texts.
#include "printer_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "printer_fixtures.h"
#include "temp_dir.h"

namespace vandrel::sim {
namespace {

using testing::kIdleStatus;
using testing::kUsbStorage;

using std::chrono::seconds;
using Clock = PrinterModel::Clock;

constexpr const char* kKey = "secret";

class PrinterModelTest : public ::testing::Test {
 protected:
  PrinterModelTest() : storage_(*UsbStorage::open(folder_.path())) {
    settings_.api_key = kKey;
    settings_.print_duration = std::chrono::minutes(1);
  }

  PrinterModel& model() {
    if (!model_)
      model_ = std::make_unique<PrinterModel>(settings_, storage_, t0_);
    return *model_;
  }

  // A request as the server hands it over, with the right key unless
  // `headers` say otherwise; each on a connection of its own.
  ReceivedRequest request(std::string method, std::string target,
                          std::vector<HeaderLine> headers = {{"X-Api-Key",
                                                              kKey}},
                          std::string body = "") {
    ReceivedRequest built;
    built.method = std::move(method);
    built.target = std::move(target);
    built.path = built.target.substr(0, built.target.find('?'));
    built.version = "HTTP/1.1";
    built.request_line = built.method + " " + built.target + " HTTP/1.1";
    built.headers = std::move(headers);
    built.body_size = body.size();
    built.body = std::move(body);
    built.connection_index = next_connection_++;
    return built;
  }

  // A PUT of `body` to the file `name`, with the key and the length.
  ReceivedRequest upload(std::string name, std::string body,
                         std::vector<HeaderLine> extra = {}) {
    std::vector<HeaderLine> headers = {
        {"X-Api-Key", kKey}, {"Content-Length", std::to_string(body.size())}};
    headers.insert(headers.end(), extra.begin(), extra.end());
    return request("PUT", "/api/v1/files/usb/" + name, std::move(headers),
                   std::move(body));
  }

  // Hands `built` to the model as the server does: its head, then its body
  // to the consumer that begin() gives, then all of it; or it takes the
  // reply that begin() gives at once.
  PrinterReply answer(const ReceivedRequest& built, seconds at = seconds(0)) {
    const RequestStart start = model().begin(built, t0_ + at);
    if (start.reply_now) return *start.reply_now;
    if (start.body) start.body(built.body);
    return model().answer(built, t0_ + at);
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string state_text(seconds at) {
    const std::string body = answer(request("GET", "/api/printer"), at).body;
    const auto start = body.find(R"("text":")") + 8;
    return body.substr(start, body.find('"', start) - start);
  }

  void store(const std::string& name) {
    std::ofstream(folder_.path() + "/" + name) << "G28\n";
  }

  testing::TempDir folder_;
  UsbStorage storage_;
  PrinterSettings settings_;
  const Clock::time_point t0_ = Clock::now();
  std::unique_ptr<PrinterModel> model_;
  std::size_t next_connection_ = 0;
};

std::string header_of(const PrinterReply& reply, std::string_view name) {
  for (const auto& header : reply.headers)
    if (header.name == name) return header.value;
  return "(none)";
}

TEST_F(PrinterModelTest, AnswersEachRequestAsThePrinterDoes) {
  store("there.bgcode");
  const std::string long_name(168 - 18 - 6, 'n');
  struct Case {
    ReceivedRequest request;
    int status;
    std::string body;  // exact; "*" for any
    bool close;
  } cases[] = {
      {request("GET", "/api/printer"), 200, std::string(kIdleStatus), false},
      {request("GET", "/api/printer?x=1"), 200, std::string(kIdleStatus),
       false},
      {request("GET", "/api/v1/storage"), 200, std::string(kUsbStorage), false},
      {request("GET", "/api/printer", {{"x-api-key", kKey}}), 200, "*", false},
      {request("GET", "/api/printer", {{"X-Api-Key", "Secret"}}), 401,
       "Invalid API key", false},
      {request("GET", "/api/v1/storage", {}), 401, "API key required", false},
      {request("GET", "/api/version", {}), 401, "API key required", false},
      {request("POST", "/api/printer"), 405, "Method not allowed", false},
      {request("PUT", "/api/v1/storage"), 405, "*", false},
      {request("HEAD", "/api/version"), 405, "*", false},
      {request("PATCH", "/api/v1/files/usb/there.bgcode"), 405,
       "Method not allowed", false},
      {request("GET", "/api/v1/jobs"), 404, "Not found", false},
      {request("GET", "/", {}), 404, "Not found", false},
      {request("PUT", "/api/v1/files/usb/new.bgcode"), 411, "Length required",
       true},
      {upload("new.bgcode", ""), 501, "Empty files are not supported", true},
      {upload("new.txt", "G28\n"), 415, "Not a print file", true},
      {upload("new", "G28\n"), 415, "*", true},
      {upload("there.bgcode", "G28\n"), 409, "File already exists", true},
      {upload("there.bgcode", "G28\n", {{"Overwrite", "?0"}}), 409, "*", true},
      {upload("there.bgcode", "G28\n", {{"Overwrite", "1"}}), 409, "*", true},
      {upload(long_name + "x.gcode", "G28\n"), 414, "URI too long", true},
      {upload(long_name + ".gcode", "G28\n"), 201, "", true},
      // The headers that vandrel sends with every upload.
      {upload("new.bgcode", "G28\n",
              {{"Print-After-Upload", "0"}, {"Overwrite", "0"}}),
       201, "", true},
      {upload("a%2Fb.gcode", "G28\n"), 400, "Invalid file name", true},
      {upload("ok%.gcode", "G28\n"), 400, "*", true},
      {request("PUT", "/api/v1/files/usb/new.bgcode",
               {{"X-Api-Key", "wrong"}, {"Content-Length", "4"}}, "G28\n"),
       401, "*", true},
      {request("POST", "/api/v1/files/usb/gone.bgcode"), 404, "File not found",
       true},
      {request("POST", "/api/v1/files/usb/there.bgcode"), 204, "", true},
      {request("GET", "/api/v1/files/usb/gone.bgcode"), 404, "File not found",
       false},
      {request("DELETE", "/api/v1/files/usb/gone.bgcode"), 404,
       "File not found", false},
      {request("DELETE", "/api/v1/files/usb/there.bgcode"), 204, "", false},
  };
  for (const auto& c : cases) {
    model_.reset();  // a fresh printer for each case
    const PrinterReply reply = answer(c.request);
    EXPECT_EQ(reply.status, c.status) << c.request.request_line;
    if (c.body != "*") {
      EXPECT_EQ(reply.body, c.body) << c.request.request_line;
    }
    EXPECT_EQ(reply.close, c.close) << c.request.request_line;
    EXPECT_EQ(reply.content_type, c.status == 204 || c.status == 201 ? ""
                                  : c.status < 300 ? "application/json"
                                                   : "text/plain")
        << c.request.request_line;
  }
}

TEST_F(PrinterModelTest, AsksForTheKeyInTheWayThePrinterDoes) {
  const PrinterReply missing = answer(request("GET", "/api/printer", {}));
  const std::string challenge = header_of(missing, "WWW-Authenticate");
  EXPECT_TRUE(challenge.starts_with(R"(Digest realm="Printer API", nonce=")"))
      << challenge;
  EXPECT_TRUE(
      challenge.ends_with(R"(", qop="auth", algorithm=MD5, stale=FALSE)"))
      << challenge;
  const PrinterReply wrong =
      answer(request("GET", "/api/printer", {{"X-Api-Key", ""}}));
  EXPECT_EQ(header_of(wrong, "WWW-Authenticate"),
            R"(ApiKey realm="Printer API")");
  EXPECT_EQ(header_of(answer(request("PUT", "/api/printer")), "Allow"), "GET");
  EXPECT_EQ(
      header_of(answer(request("PATCH", "/api/v1/files/usb/a.gcode")), "Allow"),
      "GET, HEAD, PUT, POST, DELETE");
}

TEST_F(PrinterModelTest, TellsItsVersionAndThatItTakesUploadsByPut) {
  const PrinterReply version = answer(request("GET", "/api/version"));
  EXPECT_EQ(version.status, 200);
  EXPECT_EQ(version.content_type, "application/json");
  EXPECT_EQ(version.body,
            R"({"api":"2.0.0","version":"2.0.0","printer":"1.0.0",)"
            R"("text":"vandrel-printer-sim","firmware":"6.0.0",)"
            R"("capabilities":{"upload-by-put":true}})");
}

// A stored upload is answered 201 with no body; GET and HEAD of its path
// describe it, and DELETE removes it.
TEST_F(PrinterModelTest, StoresAnUploadAndDescribesIt) {
  const PrinterReply reply =
      answer(upload("part \"1\".bgcode", "G28\nG1 X5\n"));
  EXPECT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(reply.content_type, "");
  const std::string path = "/api/v1/files/usb/part%20%221%22.bgcode";
  const PrinterReply described = answer(request("GET", path));
  EXPECT_EQ(described.status, 200);
  const std::string prefix =
      R"({"name":"part \"1\".bgcode","display_name":"part \"1\".bgcode",)"
      R"("path":"/usb","size":10,"m_timestamp":)";
  EXPECT_TRUE(described.body.starts_with(prefix)) << described.body;
  EXPECT_TRUE(described.body.ends_with(R"(,"type":"PRINT_FILE","ro":false})"))
      << described.body;
  const PrinterReply head = answer(request("HEAD", path));
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.head_only);
  EXPECT_EQ(head.body, described.body);
  EXPECT_EQ(header_of(head, "Read-Only"), "?0");
  EXPECT_EQ(header_of(head, "Currently-Printed"), "?0");
  std::ifstream stored(folder_.path() + "/part \"1\".bgcode");
  std::stringstream content;
  content << stored.rdbuf();
  EXPECT_EQ(content.str(), "G28\nG1 X5\n");
  EXPECT_EQ(state_text(seconds(1)), "Operational");
  // The same name again is refused, unless the upload asks to overwrite.
  EXPECT_EQ(answer(upload("part \"1\".bgcode", "G28\n")).status, 409);
  EXPECT_EQ(answer(upload("part \"1\".bgcode", "G28\n", {{"Overwrite", "?1"}}))
                .status,
            201);
  EXPECT_EQ(std::filesystem::file_size(folder_.path() + "/part \"1\".bgcode"),
            4u);
  // Only the stored files are in the folder.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(folder_.path()))
    ++files;
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(answer(request("DELETE", path)).status, 204);
  EXPECT_EQ(answer(request("GET", path)).status, 404);
  EXPECT_TRUE(this->files().empty());
}

TEST_F(PrinterModelTest, StartsPrintingAfterUploadOnlyWhenAsked) {
  const struct {
    const char* value;
    const char* state;
  } cases[] = {{"true", "Printing"},    {"1", "Printing"},
               {"?1", "Printing"},      {"0", "Operational"},
               {"?0", "Operational"},   {"false", "Operational"},
               {"TRUE", "Operational"}, {"yes", "Operational"},
               {nullptr, "Operational"}};
  for (const auto& c : cases) {
    model_.reset();
    std::vector<HeaderLine> extra = {{"Overwrite", "?1"}};
    if (c.value) extra.push_back({"Print-After-Upload", c.value});
    EXPECT_EQ(answer(upload("a.gcode", "G28\n", extra)).status, 201);
    EXPECT_EQ(state_text(seconds(0)), c.state)
        << (c.value ? c.value : "(no header)");
  }
}

// The upload's head is judged by the state at its arrival: the file of a
// print that has ended since the last request can be replaced.
TEST_F(PrinterModelTest, AFinishedPrintNoLongerHoldsItsFile) {
  store("a.bgcode");
  EXPECT_EQ(answer(request("POST", "/api/v1/files/usb/a.bgcode")).status, 204);
  EXPECT_EQ(answer(upload("a.bgcode", "y", {{"Overwrite", "?1"}}), seconds(61))
                .status,
            201);
}

TEST_F(PrinterModelTest, PrintsOneFileAtATimeForThePrintDuration) {
  store("a.bgcode");
  store("b.bgcode");
  EXPECT_EQ(state_text(seconds(0)), "Operational");
  EXPECT_EQ(answer(request("POST", "/api/v1/files/usb/a.bgcode")).status, 204);
  EXPECT_EQ(state_text(seconds(1)), "Printing");
  const PrinterReply busy =
      answer(request("POST", "/api/v1/files/usb/b.bgcode"), seconds(2));
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(busy.body, "Printer is busy");
  // The file being printed cannot be replaced or removed, and says that it
  // is printed; another one can.
  EXPECT_EQ(
      answer(upload("a.bgcode", "x", {{"Overwrite", "?1"}}), seconds(3)).body,
      "File is being printed");
  const PrinterReply removing =
      answer(request("DELETE", "/api/v1/files/usb/a.bgcode"), seconds(3));
  EXPECT_EQ(removing.status, 409);
  EXPECT_EQ(removing.body, "File is being printed");
  const PrinterReply printed =
      answer(request("HEAD", "/api/v1/files/usb/a.bgcode"), seconds(3));
  EXPECT_EQ(header_of(printed, "Currently-Printed"), "?1");
  EXPECT_EQ(header_of(answer(request("HEAD", "/api/v1/files/usb/b.bgcode"),
                             seconds(3)),
                      "Currently-Printed"),
            "?0");
  EXPECT_EQ(
      answer(upload("b.bgcode", "x", {{"Overwrite", "?1"}}), seconds(3)).status,
      201);
  EXPECT_EQ(state_text(seconds(59)), "Printing");
  EXPECT_EQ(state_text(seconds(60)), "Operational");
  // Once the print is over its file can be replaced, although no request came
  // in between to notice that the print ended.
  EXPECT_EQ(answer(upload("a.bgcode", "y", {{"Overwrite", "?1"}}), seconds(60))
                .status,
            201);
  EXPECT_EQ(
      answer(request("POST", "/api/v1/files/usb/b.bgcode"), seconds(61)).status,
      204);
}

TEST_F(PrinterModelTest, HeatsTowardTheTargetsWhilePrinting) {
  store("a.bgcode");
  answer(request("POST", "/api/v1/files/usb/a.bgcode"));
  // 15 s is the nozzle's time constant: 63% of the way from 24 to 215.
  EXPECT_EQ(
      answer(request("GET", "/api/printer"), seconds(15)).body,
      R"({"telemetry":{"temp-bed":34.2,"temp-nozzle":144.7,"print-speed":100,)"
      R"("z-height":0.2,"material":"PLA"},"temperature":{"tool0":{"actual":)"
      R"(144.7,"target":215.0,"display":0.0,"offset":0},"bed":{"actual":34.2,)"
      R"("target":60.0,"offset":0}},"state":{"text":"Printing","flags":{)"
      R"("operational":true,"paused":false,"printing":true,"cancelling":false,)"
      R"("pausing":false,"sdReady":false,"error":false,"closedOrError":false,)"
      R"("ready":false,"busy":true}}})");
  const std::string late =
      answer(request("GET", "/api/printer"), seconds(59)).body;
  EXPECT_NE(late.find(R"("temp-nozzle":211.3,)"), std::string::npos) << late;
  EXPECT_NE(late.find(R"("z-height":0.6,)"), std::string::npos) << late;
  // After the print the heaters are off and cool down toward the room.
  const std::string cooled =
      answer(request("GET", "/api/printer"), seconds(600)).body;
  EXPECT_NE(cooled.find(R"("temp-nozzle":24.0,)"), std::string::npos) << cooled;
  EXPECT_NE(cooled.find(R"("target":0.0,)"), std::string::npos) << cooled;
}

TEST_F(PrinterModelTest, TakesOneUploadAtATime) {
  const ReceivedRequest first = upload("one.gcode", "G28\n");
  const ReceivedRequest second = upload("two.gcode", "G28\n");
  RequestStart first_start = model().begin(first, t0_);
  ASSERT_TRUE(first_start.body);
  EXPECT_FALSE(first_start.reply_now);
  {
    // The second is refused by its head, before any of its body.
    const RequestStart second_start = model().begin(second, t0_);
    EXPECT_FALSE(second_start.scope);
    EXPECT_FALSE(second_start.body);
    ASSERT_TRUE(second_start.reply_now);
    EXPECT_EQ(second_start.reply_now->status, 409);
    EXPECT_EQ(second_start.reply_now->body, "Another upload is in progress");
    EXPECT_TRUE(second_start.reply_now->close);
    EXPECT_EQ(model().answer(second, t0_).status, 409);
  }
  first_start.body(first.body);
  EXPECT_EQ(model().answer(first, t0_).status, 201);
  // The slot is free once the reply is decided, before it is sent and the
  // request's scope goes.
  const ReceivedRequest next = upload("two.gcode", "G28\n");
  RequestStart next_start = model().begin(next, t0_);
  ASSERT_TRUE(next_start.body);
  // The first's scope going does not free the slot that the next one holds.
  first_start.scope.reset();
  EXPECT_EQ(answer(upload("late.gcode", "G28\n")).status, 409);
  next_start.body(next.body);
  EXPECT_EQ(model().answer(next, t0_).status, 201);
  // An upload refused by its head does not hold the slot.
  const ReceivedRequest refused_head = upload("three.txt", "G28\n");
  const auto refused_start = model().begin(refused_head, t0_);
  EXPECT_FALSE(refused_start.scope);
  EXPECT_EQ(answer(upload("four.gcode", "G28\n")).status, 201);
}

// An upload whose client went away while it held the slot: the next upload
// waits until the connection's thread has given it up, instead of being
// refused for an upload that can no longer finish.
TEST_F(PrinterModelTest, WaitsForTheSlotOfAnUploadWhoseClientWentAway) {
  ReceivedRequest left = upload("left.gcode", "G28\nG1 Z5\n");
  std::promise<void> probed;
  left.client_gone = [&probed] {
    probed.set_value();
    return true;
  };
  RequestStart left_start = model().begin(left, t0_);
  ASSERT_TRUE(left_start.body);
  left_start.body("G28\n");
  // As on a server, the consumer goes when the body has ended.
  left_start.body = nullptr;
  std::future<PrinterReply> next = std::async(std::launch::async, [&] {
    return answer(upload("next.gcode", "G28\n"));
  });
  // The next upload has seen that the client went away; the one it waits for
  // is answered as cut short, which frees the slot.
  probed.get_future().wait();
  left.complete = false;
  EXPECT_EQ(model().answer(left, t0_).status, 400);
  EXPECT_EQ(next.get().status, 201);
  EXPECT_EQ(files(), std::vector<std::string>{"next.gcode"});
}

// An upload's body goes to a hidden file as it arrives, which takes the
// upload's name when the upload is answered, and goes away when the upload
// is given up.
TEST_F(PrinterModelTest, WritesAnUploadToItsFileAsItArrives) {
  const ReceivedRequest sent = upload("piece.gcode", "G28\nG1 Z5\n");
  RequestStart start = model().begin(sent, t0_);
  ASSERT_TRUE(start.body);
  start.body("G28\n");
  start.body("G1 Z5\n");
  const std::vector<std::string> writing = files();
  ASSERT_EQ(writing.size(), 1u);
  EXPECT_TRUE(writing[0].starts_with(".upload-")) << writing[0];
  EXPECT_EQ(model().answer(sent, t0_).status, 201);
  start.scope.reset();
  EXPECT_EQ(files(), std::vector<std::string>{"piece.gcode"});
  std::ifstream file(folder_.path() + "/piece.gcode");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), "G28\nG1 Z5\n");

  RequestStart given_up = model().begin(upload("idle.gcode", "G28\n"), t0_);
  given_up.body("G2");
  given_up = {};
  EXPECT_EQ(files(), std::vector<std::string>{"piece.gcode"});
}

TEST_F(PrinterModelTest, RefusesUploadsThatAreCutShortOrTooLarge) {
  ReceivedRequest truncated = upload("cut.gcode", "G28\n");
  truncated.headers[1].value = "10";
  truncated.complete = false;
  const PrinterReply cut = answer(truncated);
  EXPECT_EQ(cut.status, 400);
  EXPECT_EQ(cut.body, "Upload cut short");
  EXPECT_TRUE(files().empty());

  settings_.max_upload_bytes = 3;
  model_.reset();
  const PrinterReply large = answer(upload("large.gcode", "G28\n"));
  EXPECT_EQ(large.status, 413);
  EXPECT_EQ(large.body, "File too large");
}

}  // namespace
}  // namespace vandrel::sim
