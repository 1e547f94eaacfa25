// The hostile printer, end to end: replies that are garbage, heads and bodies
// that never end, lies about lengths, malformed header lines and chunks,
// resets, a slow drip, redirects that go nowhere, JSON nested past reason,
// and a redirect to a TLS server whose certificate fails verification. Each
// case says how the run ends (the reply printed, or one error line) and how
// long it may take; every run is checked for its exit status, its output,
// its peak memory, and its time where a time-out is what ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "http/http_client.h"
#include "printer_fixtures.h"
#include "run_vandrel.h"
#include "temp_dir.h"

extern char** environ;

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What a run may hold at its peak: a body up to the cap and room besides.
constexpr std::size_t kMemoryBound = kMaxReplyBody + 64 * kMiB;

enum class Command { kPrint, kInfo };

struct Case {
  const char* name;
  Command command;
  // Scripts the fake printer.
  std::function<void(FakePrinter&)> script;
  // Standard output, exactly.
  std::string out;
  // Standard error, exactly: "" when the run succeeds, else one report line,
  // in which "$URL" stands for the URL of the first request of the command,
  // "$ADDR" for the printer's address and kLibrary for libcurl's own
  // description of the failure, which must be there but whose wording is
  // libcurl's and changes with its version.
  std::string err;
  // The run ends within this long (and, when given, not before `at_least`).
  milliseconds bound;
  milliseconds at_least{0};
  std::size_t memory_bound = kMemoryBound;
};

// A reply of `bytes` as they are, then a close.
Reply raw(std::string bytes, Reply::Ending ending = Reply::Ending::kClose) {
  return Reply::raw_bytes(std::move(bytes), ending);
}

// A reply of the head `head` as it is, then `body` over and over.
Reply endless(std::string head, std::string body) {
  Reply reply = raw(std::move(body));
  reply.raw = std::move(head);
  reply.body_repeats = Reply::kForever;
  return reply;
}

// A reply of `body` with the header lines `headers` and no framing header of
// its own.
Reply unframed(std::vector<std::string> headers, std::string body) {
  Reply reply = Reply::text(200, std::move(body));
  reply.framing = Reply::Framing::kAsIs;
  for (auto& line : headers) reply.headers.push_back(std::move(line));
  reply.ending = Reply::Ending::kClose;
  return reply;
}

// A chunked reply whose first chunk line is `size_line`.
Reply chunk_line(std::string size_line) {
  return unframed({"Transfer-Encoding: chunked"},
                  size_line + "\r\nhello\r\n0\r\n\r\n");
}

Reply with_header(std::string line, Reply reply = Reply::text(200, "body")) {
  reply.headers.push_back(std::move(line));
  return reply;
}

// The print request gets `reply`.
std::function<void(FakePrinter&)> on_print(Reply reply) {
  return [reply](FakePrinter& printer) { printer.on("POST", kPath, reply); };
}

// The status request of info gets `json`.
std::function<void(FakePrinter&)> on_info(std::string json) {
  return [json](FakePrinter& printer) {
    printer.on("GET", "/api/printer",
               Reply::text(200, json, "application/json"));
  };
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string replace_all(std::string text, std::string_view from,
                        const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Stands for libcurl's description of a failure in an expected report line.
const std::string kLibrary = "$LIBRARY";

struct Outcome {
  RunResult result;
  std::string err;  // the expected standard error, placeholders filled in
};

// True when the report line `err` is `expected`, in which kLibrary may stand
// for one piece of text that is not empty and holds no line break.
bool is_report(const std::string& err, const std::string& expected) {
  const std::size_t at = expected.find(kLibrary);
  if (at == std::string::npos) return err == expected;
  const std::string before = expected.substr(0, at);
  const std::string after = expected.substr(at + kLibrary.size());
  if (err.size() <= before.size() + after.size()) return false;
  if (!err.starts_with(before) || !err.ends_with(after)) return false;
  const std::string_view text = std::string_view(err).substr(
      before.size(), err.size() - before.size() - after.size());
  return text.find('\n') == std::string_view::npos;
}

Outcome run_case(const Case& c) {
  TempDir dir;
  FakePrinter printer;
  c.script(printer);
  RunOptions options;
  options.timeout = c.bound + seconds(30);
  const std::string config = dir.write_config("key", printer.address());
  Outcome outcome;
  if (c.command == Command::kPrint) {
    outcome.result = run_vandrel({"-p", config, "print", kFileId}, options);
  } else {
    outcome.result = run_vandrel({"-p", config, "info"}, options);
  }
  const std::string url = printer.url(
      c.command == Command::kPrint ? std::string(kPath) : "/api/printer");
  outcome.err =
      replace_all(replace_all(c.err, "$URL", url), "$ADDR", printer.address());
  return outcome;
}

// Checks how the run of `c` ended, and prints a line with its figures.
void check(const Case& c, const Outcome& outcome) {
  const RunResult& result = outcome.result;
  std::printf(
      "[ hostile  ] %-40s status %d, %6lld ms, %7ld KiB, out %zu "
      "bytes, err %s",
      c.name, result.status, static_cast<long long>(result.elapsed.count()),
      result.peak_rss_kib, result.out.size(),
      result.err.empty() ? "none\n" : result.err.c_str());
  EXPECT_FALSE(result.timed_out) << c.name;
  EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.name;
  // Comparing 64 MiB in a message would drown the report.
  EXPECT_TRUE(result.out == c.out) << c.name << ": " << result.out.size()
                                   << " bytes: " << result.out.substr(0, 200);
  EXPECT_TRUE(is_report(result.err, outcome.err))
      << c.name << ": " << result.err << "expected: " << outcome.err;
  // The bounds of time and memory are the program's own; a wrapper such as
  // valgrind changes both.
  if (result.wrapped) return;
  EXPECT_LT(result.elapsed, c.bound) << c.name;
  EXPECT_GE(result.elapsed, c.at_least) << c.name;
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine and adds its shadow.
  EXPECT_LT(static_cast<std::size_t>(result.peak_rss_kib) * 1024,
            c.memory_bound)
      << c.name;
#endif
}

// Runs every case at once, each against a fake printer of its own, so that a
// table takes about as long as its slowest case.
void run_table(const std::vector<Case>& cases) {
  std::vector<std::future<Outcome>> runs;
  for (const Case& c : cases)
    runs.push_back(std::async(std::launch::async, run_case, std::cref(c)));
  for (std::size_t i = 0; i < cases.size(); ++i) check(cases[i], runs[i].get());
}

const std::string kSendFailure = "Error: HttpError(error sending request for ";
const std::string kBodyFailure = "Error: HttpError(error reading body for ";
const std::string kCapExceeded =
    ": the reply body is longer than the limit of 67108864 bytes)\n";

TEST(HostilePrinterTest, EndsAsExpected) {
  // None of these waits for a time-out: a run ends once it has read what it
  // fails or succeeds on, a few bytes (quick) or up to 64 MiB (streamed),
  // which its memory shows. The table's runs share however few cores there
  // are, so their time has only a ceiling that a hang crosses.
  const milliseconds quick = seconds(30);
  const milliseconds streamed = quick;
  const std::vector<Case> cases = {
      // Garbage in place of a status line.
      {"text for a status line", Command::kPrint,
       on_print(raw("garbage\r\n\r\n")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"binary bytes for a status line", Command::kPrint,
       on_print(raw(std::string("\x16\x03\x01\x00\xff\r\n\r\n", 9))), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"unknown HTTP version", Command::kPrint,
       on_print(raw("HTTP/7.3 200 OK\r\n\r\nhi")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"status code not a number", Command::kPrint,
       on_print(raw("HTTP/1.1 abc OK\r\n\r\nhi")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"closed without a byte", Command::kPrint, on_print(raw("")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      // A head that never ends.
      {"header lines forever", Command::kPrint,
       on_print(endless("HTTP/1.1 200 OK\r\n",
                        "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaa\r\n")),
       "", kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"one header line forever", Command::kPrint,
       on_print(endless("HTTP/1.1 200 OK\r\nX-Long: ", "a")), "",
       kSendFailure +
           "$URL: a line of the reply head is longer than 102400 bytes, or "
           "memory ran out)\n",
       quick},
      {"interim heads forever", Command::kPrint,
       on_print(endless("", "HTTP/1.1 100 Continue\r\n\r\n")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      // Malformed header lines.
      {"header line without a colon", Command::kPrint,
       on_print(with_header("X-No-Colon-Here")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"folded header line", Command::kPrint,
       on_print(with_header(" folded", with_header("X-Fold: a"))), "body\n", "",
       quick},
      {"control bytes in a header value", Command::kPrint,
       on_print(with_header("X-Control: a\x01 b\x7f c\x1b[2J d\re \xff")),
       "body\n", "", quick},
      {"NUL in a header value", Command::kPrint,
       on_print(with_header(std::string("X-Nul: a\0b", 10))), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"control byte in the charset", Command::kPrint,
       on_print(Reply::text(200, "caf\xe9", "text/plain; charset=\x01latin1")),
       "caf\xef\xbf\xbd\n", "", quick},
      // Lengths that lie or disagree.
      {"Content-Length past the body, then a close", Command::kPrint,
       on_print([] {
         Reply reply = Reply::text(200, "partial");
         reply.content_length = 100;
         reply.ending = Reply::Ending::kSilentClose;
         return reply;
       }()),
       "", kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"two different Content-Lengths", Command::kPrint,
       on_print(unframed({"Content-Length: 5", "Content-Length: 12"},
                         "hello, world")),
       "",
       kSendFailure + "$URL: the reply head gives two different lengths in "
                      "Content-Length)\n",
       quick},
      {"a list of two Content-Lengths", Command::kPrint,
       on_print(unframed({"Content-Length: 5, 12"}, "hello, world")), "",
       kSendFailure + "$URL: the reply head gives two different lengths in "
                      "Content-Length)\n",
       quick},
      {"the same Content-Length twice", Command::kPrint,
       on_print(unframed({"Content-Length: 5", "Content-Length: 5"}, "hello")),
       "hello\n", "", quick},
      {"negative Content-Length", Command::kPrint,
       on_print(unframed({"Content-Length: -5"}, "hello")), "",
       kSendFailure + "$URL: " + kLibrary + ")\n", quick},
      {"Content-Length of 26 digits", Command::kPrint,
       on_print(
           unframed({"Content-Length: 99999999999999999999999999"}, "hello")),
       "", kBodyFailure + "$URL" + kCapExceeded, quick},
      {"Content-Length beside chunked", Command::kPrint,
       on_print(unframed({"Content-Length: 3", "Transfer-Encoding: chunked"},
                         "5\r\nhello\r\n0\r\n\r\n")),
       "hello\n", "", quick},
      // Chunk size lines.
      {"chunk size not hexadecimal", Command::kPrint,
       on_print(chunk_line("zz")), "",
       kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"negative chunk size", Command::kPrint, on_print(chunk_line("-1")), "",
       kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"empty chunk size line", Command::kPrint, on_print(chunk_line("")), "",
       kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"chunk size past 64 bits", Command::kPrint,
       on_print(chunk_line("fffffffffffffffff")), "",
       kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"endless zeros for a chunk size", Command::kPrint,
       on_print(endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                        "0000000000")),
       "", kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"chunk extension", Command::kPrint, on_print(chunk_line("5;ext=1")),
       "hello\n", "", quick},
      // Bodies that never end, and bodies past the cap.
      {"chunked body streaming forever", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, std::string(65536, 'c'));
         reply.framing = Reply::Framing::kChunked;
         reply.body_repeats = Reply::kForever;
         return reply;
       }()),
       "", kBodyFailure + "$URL" + kCapExceeded, streamed},
      {"body until close streaming forever", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, std::string(65536, 'c'));
         reply.framing = Reply::Framing::kClose;
         reply.body_repeats = Reply::kForever;
         return reply;
       }()),
       "", kBodyFailure + "$URL" + kCapExceeded, streamed},
      // Lines long enough to reach the bound of bytes before libcurl's bound of
      // 5000 fields (curl 8.x).
      {"trailer lines forever", Command::kPrint,
       on_print(endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "2\r\nhi\r\n0\r\n",
                        "X-Trailer: " + std::string(100, 'a') + "\r\n")),
       "",
       kBodyFailure +
           "$URL: the trailer fields after the body are longer than the limit "
           "of 307200 bytes)\n",
       quick},
      {"Content-Length one past the cap", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, "x");
         reply.content_length = kMaxReplyBody + 1;
         reply.ending = Reply::Ending::kHold;
         return reply;
       }()),
       "", kBodyFailure + "$URL" + kCapExceeded, quick},
      {"body of 65 MiB", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, std::string(kMiB, 'a'));
         reply.body_repeats = 65;
         return reply;
       }()),
       "", kBodyFailure + "$URL" + kCapExceeded, streamed},
      // Printed whole: the body, its decoded text and the printed line each
      // hold 64 MiB for a moment.
      {"body of exactly the cap", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, std::string(kMiB, 'a'));
         reply.body_repeats = kMaxReplyBody / kMiB;
         return reply;
       }()),
       std::string(kMaxReplyBody, 'a') + "\n", "", streamed, milliseconds(0),
       3 * kMaxReplyBody + 64 * kMiB},
      // Resets.
      {"reset mid-body", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, std::string(1000, 'r'));
         reply.cut_after = 500;
         reply.ending = Reply::Ending::kReset;
         return reply;
       }()),
       "", kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      {"reset mid-chunk", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, std::string(1000, 'r'));
         reply.framing = Reply::Framing::kChunked;
         reply.cut_after = 500;
         reply.ending = Reply::Ending::kReset;
         return reply;
       }()),
       "", kBodyFailure + "$URL: " + kLibrary + ")\n", quick},
      // Redirects that go nowhere.
      {"redirect to itself", Command::kPrint,
       on_print(Reply::redirect(307, kPath)), "",
       "Error: HttpError(error following redirect for $URL: too many "
       "redirects (more than 9 in a row))\n",
       quick},
      {"redirects between two addresses", Command::kPrint,
       [](FakePrinter& printer) {
         printer.on("POST", kPath, Reply::redirect(302, "/a"));
         printer.on("GET", "/a", Reply::redirect(301, "/b"));
         printer.on("GET", "/b", Reply::redirect(301, "/a"));
       },
       "",
       "Error: HttpError(error following redirect for http://$ADDR/a: too "
       "many redirects (more than 9 in a row))\n",
       quick},
      // JSON nested 100000 levels deep.
      {"info: 100000 open objects", Command::kInfo,
       on_info(repeated("{\"a\":", 100000)), "",
       "Error: JsonError(EOF while parsing a value at line 1 column 500001)\n",
       quick},
      {"info: 100000 nested arrays in a key not read", Command::kInfo,
       on_info("{\"telemetry\":{\"x\":" + repeated("[", 100000) +
               repeated("]", 100000) + "}}"),
       "",
       "Error: JsonError(missing field `temp-bed` at line 1 column 200019)\n",
       quick},
  };
  run_table(cases);
}

// These wait out the client's real 30 s bounds. The upper bounds leave room
// for a slow start on busy cores and still tell the 30 s bounds from the 60 s
// ones, and a body's bound counted from its head from one counted from the
// request.
TEST(HostilePrinterSlow, EndsByTheTimeBounds) {
  const std::string head_timeout = ": timed out: no reply head within 30 s)\n";
  const std::string body_timeout =
      ": timed out: the body was not complete 30 s after the reply head)\n";
  const std::vector<Case> cases = {
      {"head stalled", Command::kPrint,
       on_print(raw("HTTP/1.1 200 OK\r\nX-A: b\r\n", Reply::Ending::kHold)), "",
       kSendFailure + "$URL" + head_timeout, seconds(40), seconds(30)},
      {"head dripping a byte a second", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, "body");
         reply.drip = seconds(1);
         return reply;
       }()),
       "", kSendFailure + "$URL" + head_timeout, seconds(40), seconds(30)},
      // The 19 bytes of the head take 18 s, then the body drips for 30 s.
      {"reply dripping a byte a second", Command::kPrint, on_print([] {
         Reply reply = endless("HTTP/1.1 200 OK\r\n\r\n", "d");
         reply.drip = seconds(1);
         return reply;
       }()),
       "", kBodyFailure + "$URL" + body_timeout, seconds(58), seconds(48)},
      {"chunked body stalled", Command::kPrint, on_print([] {
         Reply reply = Reply::text(200, "first chunk");
         reply.framing = Reply::Framing::kChunked;
         reply.last_chunk = false;
         reply.ending = Reply::Ending::kHold;
         return reply;
       }()),
       "", kBodyFailure + "$URL" + body_timeout, seconds(40), seconds(30)},
      {"chunk extension forever", Command::kPrint,
       on_print(endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                        "2;x=",
                        "a")),
       "", kBodyFailure + "$URL" + body_timeout, seconds(40), seconds(30)},
  };
  run_table(cases);
}

// `openssl s_server` on a loopback port with a self-signed certificate made
// for the test; it serves one connection, and it ends by itself after a
// minute at the latest.
class TlsServer {
 public:
  explicit TlsServer(const TempDir& dir) {
    const std::string key = dir.path() + "/key.pem";
    const std::string cert = dir.path() + "/cert.pem";
    const RunResult made =
        run_program({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                     "ec_paramgen_curve:prime256v1", "-nodes", "-subj",
                     "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                     "-days", "1", "-keyout", key, "-out", cert});
    if (made.status != 0) throw std::runtime_error("openssl req: " + made.err);
    port_ = unused_port();
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input stays open: s_server ends its session at end of input.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    const std::string accept = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> args = {"timeout", "60",   "openssl",  "s_server",
                                     "-accept", accept, "-cert",    cert,
                                     "-key",    key,    "-naccept", "1"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawnp(&pid_, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (spawned != 0)
      throw std::runtime_error(std::string("spawn: ") + std::strerror(spawned));
    // It writes "ACCEPT" once it listens.
    read_until("ACCEPT", seconds(10));
    if (output_.find("ACCEPT") == std::string::npos)
      throw std::runtime_error("s_server did not start: " + output_);
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;
  ~TlsServer() {
    kill(pid_, SIGTERM);
    close(stdin_);
    close(stdout_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  std::uint16_t port() const { return port_; }

  // All that it wrote until it ended its one session, or `timeout` passed.
  std::string output(milliseconds timeout) {
    read_until("", timeout);
    return output_;
  }

 private:
  // Reads its output until `marker` has appeared (any marker but ""), the
  // output ends, or `timeout` passes.
  void read_until(const std::string& marker, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (marker.empty() || output_.find(marker) == std::string::npos) {
      const auto left = std::chrono::duration_cast<milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd fd{stdout_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(stdout_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::uint16_t port_ = 0;
  std::string output_;
};

TEST(HostilePrinterTest, RedirectToAnUntrustedCertificateGoesNoFurther) {
  TempDir dir;
  TlsServer tls(dir);
  FakePrinter printer;
  const std::string target =
      "https://127.0.0.1:" + std::to_string(tls.port()) + "/elsewhere";
  printer.on("POST", kPath, Reply::redirect(307, target));
  const RunResult result = run_vandrel(
      {"-p", dir.write_config("key", printer.address()), "print", kFileId});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(
      is_report(result.err, kSendFailure + target + ": " + kLibrary + ")\n"))
      << result.err;
  // The server saw a handshake begin and never complete, and no request.
  const std::string seen = tls.output(seconds(10));
  EXPECT_NE(seen.find("1 server accepts (SSL_accept())"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find("0 server accepts that finished"), std::string::npos)
      << seen;
  EXPECT_EQ(seen.find("POST"), std::string::npos) << seen;
  EXPECT_EQ(printer.requests().size(), 1u);
}

}  // namespace
}  // namespace vandrel::testing
