// End-to-end tests of `load`: the upload request on the wire, the output lines
// in order, the print that may follow, the failures, the 60 s bound and the
// progress line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "fnv1a.h"
#include "run_vandrel.h"
#include "temp_dir.h"

namespace vandrel::testing {
namespace {

// Runs the program's `load` command against a fake printer and checks the uploaded bytes, the
// request headers, the printed lines and the exit status. The name stored on the printer is
// random, so the tests take it from the recorded PUT path and build the expected output or error
// from it. Replies and hooks are set first, then the program runs, then the recorded requests are
// read. The log of requests grows over a test's runs, so tests that loop remember its length
// beforehand.
constexpr const char* kFilesPrefix = "/api/v1/files/usb/";

// Keeps order and repeats, so comparing the result with a full list also fails on an extra,
// missing or reordered header.
std::vector<std::string> header_names(const ReceivedRequest& request) {
  std::vector<std::string> names;
  for (const HeaderLine& header : request.headers) names.push_back(header.name);
  return names;
}

// The name in the upload's path: "/api/v1/files/usb/" + UUID + ".bgcode".
std::string uploaded_name(const ReceivedRequest& request) {
  const std::string& path = request.path;
  // Gives "" for a path of another shape, which is_canonical_v4 then rejects by its length. The
  // prefix ends in a slash and the suffix starts with a dot, so the two cannot overlap and the
  // length computed below cannot wrap around.
  if (!path.starts_with(kFilesPrefix) || !path.ends_with(".bgcode")) return "";
  // The 7 is the length of ".bgcode". A path of 61 characters less the 18 of the prefix and these
  // 7 leaves the 36 of a UUID.
  return path.substr(std::string(kFilesPrefix).size(),
                     path.size() - std::string(kFilesPrefix).size() - 7);
}

// Accepts lower-case hex digits in groups of 8-4-4-4-12 only. Index 14 opens the third group and
// holds the version, 4; index 19 opens the fourth and holds the variant, one of 8, 9, a or b.
bool is_canonical_v4(const std::string& name) {
  if (name.size() != 36) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = name[i];
    // One comparison rejects both a hyphen out of place and another character where a hyphen
    // belongs.
    if (hyphen != (c == '-')) return false;
    if (!hyphen && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return name[14] == '4' &&
         std::string("89ab").find(name[19]) != std::string::npos;
}

// Writes "M84\n" into the file at `path` as another program would, opened
// with `mode`: "a" adds it at the end, "r+" writes it over the start.
void write_into(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  // A failed ASSERT returns from this helper only; the test that called it goes on, though it is
  // marked as failed.
  ASSERT_NE(file, nullptr);
  std::fputs("M84\n", file);
  // Closing flushes the four bytes, so the file has changed by the time a printer hook that calls
  // this returns.
  std::fclose(file);
}

class LoadTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, since the configuration needs both the directory and
  // the printer's address.
  LoadTest() { config_ = dir_.write_config("key-123", printer_.address()); }

  RunResult load(std::vector<std::string> args,
                 const RunOptions& options = {}) {
    // Puts the common arguments in front: {file} becomes {"-p", config_, "load", file}. The vector
    // is a copy, so the caller's list stays as it was.
    args.insert(args.begin(), {"-p", config_, "load"});
    return run_vandrel(args, options);
  }

  TempDir dir_;
  FakePrinter printer_;
  std::string config_;
};

TEST_F(LoadTest, WorkedExampleUploadsThenPrintsThenNamesTheFile) {
  const std::string bytes(512, 'G');
  const std::string file = dir_.write_file("part.bgcode", bytes);
  printer_.on("PUT", "*", Reply::text(200, "", ""));
  printer_.set_default_reply(Reply::text(200, "", ""));

  // The flag is accepted on either side of the file and must give the same two requests.
  for (const auto& args :
       {std::vector<std::string>{file, "--print-immediately"},
        std::vector<std::string>{"--print-immediately", file}}) {
    // The printer keeps the requests of earlier rounds: this is 0 in the first round and 2 in the
    // second, whose PUT and POST are then at 2 and 3.
    const std::size_t before = printer_.requests().size();
    const RunResult result = load(args);
    const std::vector<ReceivedRequest> all = printer_.requests();
    ASSERT_EQ(all.size(), before + 2);
    const ReceivedRequest& put = all[before];
    const ReceivedRequest& post = all[before + 1];
    const std::string name = uploaded_name(put);

    EXPECT_TRUE(is_canonical_v4(name)) << put.path;
    // The two newlines at the start are the two empty replies, each printed with a newline after
    // it.
    EXPECT_EQ(result.out, "\n\nLoaded as UUID:\n" + name + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(header_names(put),
              (std::vector<std::string>{"host", "accept", "x-api-key",
                                        "content-type", "content-length",
                                        "print-after-upload", "overwrite"}));
    EXPECT_EQ(put.header("x-api-key"), "key-123");
    EXPECT_EQ(put.header("content-type"), "application/octet-stream");
    EXPECT_EQ(put.header_values("content-length"),
              std::vector<std::string>{"512"});
    // Stays 0 even though the flag was given: the print is asked for by the separate POST to the
    // same path, not by the upload.
    EXPECT_EQ(put.header("print-after-upload"), "0");
    EXPECT_EQ(put.header("overwrite"), "0");
    EXPECT_EQ(put.body_size, 512u);
    EXPECT_EQ(put.body_digest, fnv1a64_hex(bytes));

    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, put.path);
    EXPECT_EQ(header_names(post),
              (std::vector<std::string>{"host", "accept", "x-api-key",
                                        "content-type"}));
    EXPECT_EQ(post.body_size, 0u);
  }
}

TEST_F(LoadTest, WithoutTheFlagNoPrintIsRequested) {
  const std::string file = dir_.write_file("model.gcode", "G28\n");
  printer_.set_default_reply(
      Reply::text(201, "{\"name\":\"x\"}\n", "application/json"));
  const RunResult result = load({file});
  const std::vector<ReceivedRequest> requests = printer_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].header("print-after-upload"), "0");
  // The local file's name plays no part: the stored name is always UUID +
  // ".bgcode".
  EXPECT_EQ(result.out, "{\"name\":\"x\"}\n\nLoaded as UUID:\n" +
                            uploaded_name(requests[0]) + "\n");
  EXPECT_EQ(result.status, 0);
}

TEST_F(LoadTest, LargeFilesAreSentWholeAsTheyAreRead) {
  // Large enough to be read as it is sent rather than copied first, and to
  // fill several of curl's upload buffers.
  std::string bytes(5 * 1024 * 1024 + 7, '\0');
  // The pattern repeats only every 251 bytes, a prime, so a block of a power-of-two size that is
  // lost, doubled or out of place changes the digest. The odd 7 bytes at the end keep the size off
  // any round buffer boundary.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 131 % 251);
  const std::string file = dir_.write_file("large.bgcode", bytes);
  printer_.set_default_reply(Reply::text(201, "stored", "text/plain"));
  const RunResult result = load({file});
  const std::vector<ReceivedRequest> requests = printer_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("content-length"),
            std::vector<std::string>{std::to_string(bytes.size())});
  EXPECT_EQ(requests[0].body_size, bytes.size());
  EXPECT_EQ(requests[0].body_digest, fnv1a64_hex(bytes));
  EXPECT_EQ(result.out,
            "stored\nLoaded as UUID:\n" + uploaded_name(requests[0]) + "\n");
  EXPECT_EQ(result.status, 0);
}

TEST_F(LoadTest, AFileChangedWhileUploadedNamesWhatThePrinterHolds) {
  // Read as it is sent, and written to by another program once the printer
  // has it all.
  const std::string file =
      dir_.write_file("large.bgcode", std::string(2 * 1024 * 1024, 'G'));
  // The hook changes the file before the 201 goes out, so the upload itself succeeds and only a
  // check of the file after the reply can notice.
  printer_.on("PUT", "*", [&file](const ReceivedRequest&) {
    write_into(file, "a");
    return Reply::text(201, "stored", "text/plain");
  });
  const RunResult result = load({file, "--print-immediately"});
  const std::vector<ReceivedRequest> requests = printer_.requests();
  ASSERT_EQ(requests.size(), 1u);  // and no print of what it holds
  const std::string name = uploaded_name(requests[0]);
  ASSERT_TRUE(is_canonical_v4(name)) << requests[0].path;
  EXPECT_EQ(result.err,
            "Error: FileError(other: the file changed while it was being "
            "uploaded as " +
                name + ".bgcode)\n");
  // The printer's "stored" is withheld as well: a changed file gives the error alone.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 1);
}

// A file that cannot be sent as it was opened never reaches the printer
// whole: the upload is cut short where that shows, and before its last byte
// at the latest, and the error names what the printer may hold of it.
TEST_F(LoadTest, AFileThatFailsOrChangesIsCutShortAtThePrinter) {
  // Large enough for both the cut to 5,000,000 bytes and the read error past 8 MiB (8,388,608
  // bytes) to fall well inside the file.
  constexpr std::size_t kSize = 20'000'000;
  std::string bytes(kSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(1 + i * 131 % 251);
  printer_.set_default_reply(Reply::text(201, "stored", "text/plain"));
  const std::string changed =
      "other: the file changed while it was being uploaded as ";
  const struct {
    const char* name;
    // Done to the file once the request's head has reached the printer.
    void (*change)(const std::string& path);
    // This fault comes from a preloaded library rather than from the file, so its case pairs it
    // with a `change` that does nothing.
    bool read_fails_past_8_mib;
    std::string error;  // before the stored name; empty for none
    std::string error_end;
  } cases[] = {
      {"left as it was", [](const std::string&) {}, false, "", ""},
      {"cut to 5 MB",
       [](const std::string& path) {
         EXPECT_EQ(::truncate(path.c_str(), 5'000'000), 0);
       },
       false, changed, ".bgcode)"},
      {"grown", [](const std::string& path) { write_into(path, "a"); }, false,
       changed, ".bgcode)"},
      {"written over at the same size",
       [](const std::string& path) { write_into(path, "r+"); }, false, changed,
       ".bgcode)"},
      {"a read error past 8 MiB", [](const std::string&) {}, true,
       "input/output error: Input/output error while the file was being "
       "uploaded as ",
       ".bgcode (os error 5))"},
  };
  for (const auto& c : cases) {
    // Written again for each case, because the one before may have shortened, extended or
    // overwritten it.
    const std::string file = dir_.write_old_file("large.bgcode", bytes);
    // Replaces the hook of the previous round, so the request's head triggers the change of the
    // current case.
    printer_.on_head([&](const ReceivedRequest&) { c.change(file); });
    RunOptions options;
    if (c.read_fails_past_8_mib) {
      // Without the second variable, AddressSanitizer refuses to start when another library is
      // loaded ahead of its runtime.
      options.env = {{"LD_PRELOAD", VANDREL_PREAD_FAILS},
                     {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    }
    const std::size_t before = printer_.requests().size();
    const RunResult result = load({file}, options);
    // After a cut upload the program can exit before the printer has recorded the broken request,
    // so indexing the log straight away could read past its end.
    ASSERT_TRUE(
        printer_.wait_for_requests(before + 1, std::chrono::seconds(10)))
        << c.name;
    const ReceivedRequest put = printer_.requests()[before];
    const std::string name = uploaded_name(put);
    // The control case: with the hook in place but the file untouched, the upload has to arrive
    // whole. Otherwise the failures below would prove nothing.
    if (c.error.empty()) {
      EXPECT_EQ(result.err, "") << c.name;
      EXPECT_EQ(result.out, "stored\nLoaded as UUID:\n" + name + "\n");
      EXPECT_EQ(result.status, 0) << c.name;
      EXPECT_TRUE(put.complete) << c.name;
      EXPECT_EQ(put.body_size, kSize) << c.name;
      EXPECT_EQ(put.body_digest, fnv1a64_hex(bytes)) << c.name;
      continue;
    }
    EXPECT_EQ(result.err,
              "Error: FileError(" + c.error + name + c.error_end + "\n")
        << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.status, 1) << c.name;
    // An incomplete body keeps the printer from taking a mixed file for a finished one. This holds
    // even for the overwrite that leaves the size unchanged, where the length alone gives nothing
    // away.
    EXPECT_FALSE(put.complete) << c.name;
    EXPECT_LT(put.body_size, kSize) << c.name;
    if (c.read_fails_past_8_mib) {
      EXPECT_LE(put.body_size, std::size_t{8} << 20) << c.name;
    }
  }
  // One request per case: a cut upload is not tried again.
  EXPECT_EQ(printer_.requests().size(), std::size(cases));
}

TEST_F(LoadTest, EmptyFileAndTwoRunsGetTwoNames) {
  const std::string file = dir_.write_file("empty.bgcode", "");
  printer_.set_default_reply(Reply::text(200, "", ""));
  EXPECT_EQ(load({file}).status, 0);
  EXPECT_EQ(load({file}).status, 0);
  const std::vector<ReceivedRequest> requests = printer_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header_values("content-length"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(requests[0].body_size, 0u);
  // No "expect" header means that the client does not ask for leave before it sends the body.
  EXPECT_FALSE(requests[0].header("expect").has_value());
  // Two paths of the wrong shape would both give "" and fail here too.
  EXPECT_NE(uploaded_name(requests[0]), uploaded_name(requests[1]));
}

TEST_F(LoadTest, ErrorStatusRepliesAreShownAndTheRunSucceeds) {
  const std::string file = dir_.write_file("part.bgcode", "data");
  // The refused upload does not stop the run: the POST still follows, both bodies are printed in
  // order, and the name is given with status 0.
  printer_.on("PUT", "*",
              Reply::text(401, "401: Unauthorized\n\nBad key", "text/plain"));
  printer_.set_default_reply(
      Reply::text(409, "409: Conflict\n\nBusy", "text/plain"));
  const RunResult result = load({file, "--print-immediately"});
  const std::vector<ReceivedRequest> requests = printer_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(
      result.out,
      "401: Unauthorized\n\nBad key\n409: Conflict\n\nBusy\nLoaded as UUID:\n" +
          uploaded_name(requests[0]) + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

TEST_F(LoadTest, PrintFailingAfterTheUploadNamesNoFile) {
  const std::string file = dir_.write_file("part.bgcode", "data");
  printer_.on("PUT", "*", Reply::text(201, "stored", "text/plain"));
  // Accepts the request and resets the connection without sending a byte, which is a transport
  // error, unlike the error statuses that count as replies.
  Reply reset = Reply::raw_bytes("", Reply::Ending::kReset);
  printer_.set_default_reply(reset);
  const RunResult result = load({file, "--print-immediately"});
  // The upload's reply is already out when the print fails, but the name is printed only after
  // both requests have succeeded.
  EXPECT_EQ(result.out, "stored\n");
  EXPECT_EQ(result.err.rfind("Error: HttpError(", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(result.status, 1);
}

TEST_F(LoadTest, UnreadableFilesSendNothing) {
  const struct {
    std::string path;
    std::string err;
  } cases[] = {
      {dir_.path(),
       "Error: FileError(is a directory: Is a directory (os error 21))\n"},
      {dir_.path() + "/missing.bgcode",
       "Error: FileError(not found: No such file or directory (os error 2))\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = load({c.path});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 1);
  }
  // No connection at all, not merely no request: the file is opened before the printer is
  // contacted.
  EXPECT_EQ(printer_.connection_count(), 0u);
}

// The model is checked before the file is opened; in the other order the missing path would give a
// "not found" error. The refusal goes to standard output and counts as success.
TEST_F(LoadTest, RefusedModelDoesNotLookAtTheFile) {
  const std::string config = dir_.write_file(
      "other.toml",
      "[printer]\nmodel = \"prusa-mk3\"\napi_key = \"k\"\nip_addr = \"" +
          printer_.address() + "\"\n");
  const RunResult result =
      run_vandrel({"-p", config, "load", dir_.path() + "/missing"});
  EXPECT_EQ(result.out, "Unrecognized printer type\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(printer_.connection_count(), 0u);
}

TEST_F(LoadTest, ProgressLineOnlyOnATerminalAndErasedAfterwards) {
  // Four bytes and 8 MiB less four make exactly 8 MiB, which the progress line shows as 8.0 MiB.
  const std::string file =
      dir_.write_file("big.bgcode", "GCDE" + std::string((8 << 20) - 4, 'x'));
  Reply slow = Reply::text(201, "done", "text/plain");
  // Holds the reply back long enough for the waiting line to be drawn once the file has been sent.
  slow.delay = std::chrono::milliseconds(1500);
  printer_.set_default_reply(slow);

  RunOptions terminal;
  terminal.terminal = Terminal{};
  terminal.env = {{"TERM", "xterm"}};
  const RunResult on_terminal = load({file}, terminal);
  EXPECT_EQ(on_terminal.status, 0);
  // The file is out at once; the line shows what is left: the reply.
  EXPECT_NE(on_terminal.err.find(
                "\rUploaded 8.0 MiB; waiting for the printer's reply (5"),
            std::string::npos)
      << on_terminal.err;
  // Whatever was drawn, the line is wiped before anything else is written.
  EXPECT_TRUE(on_terminal.err.ends_with("\r\x1b[K")) << on_terminal.err;

  const RunResult on_pipe = load({file});
  EXPECT_EQ(on_pipe.err, "");
  // Only "done\n" is compared, five characters, as the names further on differ between runs.
  EXPECT_EQ(on_pipe.out.substr(0, 5), on_terminal.out.substr(0, 5));
}

// The name needs random bytes, and when the system refuses them the run stops before connecting
// instead of making up a name some other way.
TEST_F(LoadTest, RandomSourceFailingIsOneReportLine) {
  const std::string file = dir_.write_file("part.bgcode", "data");
  RunOptions options;
  options.env = {{"LD_PRELOAD", VANDREL_GETRANDOM_FAILS},
                 {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  const RunResult result = load({file}, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Error: FileError(random source unavailable: Function not "
            "implemented (os "
            "error 38))\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(printer_.connection_count(), 0u);
}

// Adds nothing to the fixture; the separate suite name lets a test filter pick or skip the tests
// that take about a minute.
class LoadTimeoutSlow : public LoadTest {};

TEST_F(LoadTimeoutSlow, ReplyAfterFortyFiveSecondsSucceeds) {
  const std::string file = dir_.write_file("part.bgcode", "data");
  Reply late = Reply::text(201, "late", "text/plain");
  // Longer than the 30 s that `info` allows for a reply's head and shorter than the 60 s of an
  // upload, so it fails if `load` ever gets the shorter limit.
  late.delay = std::chrono::seconds(45);
  printer_.set_default_reply(late);
  RunOptions options;
  options.timeout = std::chrono::seconds(90);
  const RunResult result = load({file}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("late\nLoaded as UUID:\n")) << result.out;
}

TEST_F(LoadTimeoutSlow, NoReplyWithinSixtySecondsFails) {
  const std::string file = dir_.write_file("part.bgcode", "data");
  printer_.set_default_reply(Reply::never_answer());
  RunOptions options;
  options.timeout = std::chrono::seconds(90);
  const RunResult result = load({file}, options);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("Error: HttpError(", 0), 0u) << result.err;
  EXPECT_EQ(result.status, 1);
  // A second of tolerance below the 60 s bound and fifteen above. The run's ceiling of 90 s lies
  // beyond both, so it cannot be what ended the program.
  EXPECT_GE(result.elapsed, std::chrono::seconds(59));
  EXPECT_LT(result.elapsed, std::chrono::seconds(75));
}

}  // namespace
}  // namespace vandrel::testing
