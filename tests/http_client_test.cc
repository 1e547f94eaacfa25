// HttpClient against the fake printer, for what the commands of the tool
// reach only later or only after 30 s: uploads and their redirects, the
// request's own time-out, and the two time-out phases (shortened here).
#include "http/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/byte_source.h"
#include "fake_printer.h"
#include "fnv1a.h"

namespace vandrel::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Checks what a client request puts on the wire and what its caller gets back, by sending real
// HTTP over loopback to a server inside the test process. A test sets up canned replies or timed
// bytes, builds a request here, sends it, then compares the reply or the exact error text, and
// often what the server recorded. Error text carries the URL, so expected strings are put together
// at run time from the port in use. Time-out tests choose delays on either side of a bound, so
// that the wording or the elapsed time shows which clock fired.
vandrel::HttpRequest request_to(std::uint16_t port, std::string path,
                                HttpMethod method = HttpMethod::kGet) {
  // The qualifier matters: inside vandrel::testing the plain name HttpRequest is the server's
  // record of what arrived, not the request a client sends.
  vandrel::HttpRequest request;
  request.method = method;
  request.url.scheme = "http";
  request.url.host = "127.0.0.1";
  request.url.port = port;
  request.url.path = std::move(path);
  return request;
}

// Never touches error() on a success. An unexpected reply gives "(a reply)", so a comparison with
// an expected error fails with readable text.
std::string failure_text(const Result<HttpReply>& reply) {
  return reply ? "(a reply)" : reply.error().to_string();
}

TEST(HttpClient, UploadCarriesOneLengthAndNoExpect) {
  FakePrinter printer;
  printer.on("PUT", "/up", Reply::text(201, "stored"));
  const std::string body(300000, 'x');
  auto request = request_to(printer.port(), "/up", HttpMethod::kPut);
  request.headers = {{"X-Api-Key", "key"},
                     {"Content-Type", "application/octet-stream"}};
  const MemoryBytes bytes(body);
  // The request holds only a pointer, so the byte source has to outlive the send.
  request.body = &bytes;
  std::vector<std::uint64_t> progress;
  std::vector<HttpProgress::Phase> phases;
  // The observer captures local vectors by reference, so they must live as long as the request may
  // call it. Checks that need the whole sequence wait until send() has returned.
  request.observer = [&](const HttpProgress& now) {
    EXPECT_EQ(now.body_size, body.size());
    progress.push_back(now.body_sent);
    phases.push_back(now.phase);
  };

  HttpClient client;
  const auto reply = client.send(request);
  ASSERT_TRUE(reply) << failure_text(reply);
  EXPECT_EQ(reply->status, 201);
  EXPECT_EQ(reply->body, "stored");
  const auto requests = printer.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The whole list is compared, in order, so an added Expect or Transfer-Encoding line or a second
  // Content-Length fails here. Names are expected in lower case although the request spells them
  // "X-Api-Key".
  EXPECT_EQ(
      header_lines(requests[0]),
      (std::vector<std::string>{
          "host: " + printer.address(), "accept: */*", "x-api-key: key",
          "content-type: application/octet-stream", "content-length: 300000"}));
  // Size and digest cover the whole upload, whereas the server keeps body bytes only up to a
  // limit. Comparing the digest therefore also catches changed or reordered bytes.
  EXPECT_EQ(requests[0].body_size, body.size());
  EXPECT_EQ(requests[0].body_digest, fnv1a64_hex(body));
  // back() on an empty vector is undefined, so this has to stop the test first. It covers phases
  // too, since the observer appends to both vectors.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), body.size());
  // Sorted allows equal neighbours: the observer may report the same count twice, but the count
  // may not go back.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // The observer hears last that the request is over, once.
  EXPECT_EQ(phases.back(), HttpProgress::Phase::kDone);
  EXPECT_EQ(
      std::count(phases.begin(), phases.end(), HttpProgress::Phase::kDone), 1);
}

TEST(HttpClient, HeaderValuesAsSent) {
  FakePrinter printer;
  printer.on("GET", "/", Reply::text(200, ""));
  auto request = request_to(printer.port(), "/");
  // curl leaves out a header line whose value is blank unless told otherwise.
  request.headers = {
      {"X-Empty", ""}, {"X-Blank", " \t "}, {"X-Bytes", "a\tb \x80\xff"}};
  HttpClient client;
  const auto reply = client.send(request);
  ASSERT_TRUE(reply) << failure_text(reply);
  const auto requests = printer.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The server trims spaces and tabs from the ends of a value, so " \t " arrives as empty and
  // looks like X-Empty. The tab and the space inside X-Bytes are not at an end and must survive,
  // as must the bytes above 0x7f.
  EXPECT_EQ(header_lines(requests[0]),
            (std::vector<std::string>{
                "host: " + printer.address(), "accept: */*",
                "x-empty: ", "x-blank: ", "x-bytes: a\tb \x80\xff"}));
}

TEST(HttpClient, BadHeaderSendsNothing) {
  FakePrinter printer;
  auto request = request_to(printer.port(), "/a");
  // The valid header comes first, so the error must pick out the second one by name. Of the CR LF
  // pair it reports the CR, 0x0d, the first byte that does not fit.
  request.headers = {{"X-Api-Key", "good"},
                     {"X-Other", "bad\r\nx-injected: 1"}};
  HttpClient client;
  const auto reply = client.send(request);
  EXPECT_EQ(failure_text(reply),
            "HttpError(error building request for http://" + printer.address() +
                "/a: the value of header `X-Other` holds the byte 0x0d, which "
                "a header value cannot hold)");
  // Counts connections rather than requests: the header must be refused before the client even
  // connects.
  EXPECT_EQ(printer.connection_count(), 0u);
}

TEST(HttpClient, RedirectMethodsAndBodies) {
  struct Case {
    HttpMethod method;
    int status;
    const char* method_after;
    bool body_after;
  };
  const Case cases[] = {
      {HttpMethod::kPut, 307, "PUT", true},
      {HttpMethod::kPost, 308, "POST", true},
      {HttpMethod::kPost, 301, "GET", false},
      {HttpMethod::kPost, 302, "GET", false},
      {HttpMethod::kPut, 301, "PUT", true},
      {HttpMethod::kPut, 302, "PUT", true},
      {HttpMethod::kPut, 303, "GET", false},
      {HttpMethod::kPost, 303, "GET", false},
  };
  const std::string body = "file bytes";
  const MemoryBytes bytes(body);
  for (const Case& c : cases) {
    FakePrinter printer;
    printer.on("*", "/first", Reply::redirect(c.status, "/second"));
    printer.on("*", "/second", Reply::text(200, "done"));
    auto request = request_to(printer.port(), "/first", c.method);
    request.body = &bytes;
    HttpClient client;
    const auto reply = client.send(request);
    ASSERT_TRUE(reply) << failure_text(reply);
    EXPECT_EQ(reply->body, "done");
    const auto requests = printer.requests();
    ASSERT_EQ(requests.size(), 2u);
    const ReceivedRequest& second = requests[1];
    EXPECT_EQ(second.method, c.method_after) << c.status;
    EXPECT_EQ(second.body_size, c.body_after ? body.size() : 0u) << c.status;
    EXPECT_EQ(second.header("content-length").has_value(), c.body_after)
        << c.status;
    // The same origin: the same connection serves both.
    EXPECT_EQ(second.connection_index, 0u);
  }
}

TEST(HttpClient, RedirectToWhatIsNoHttpUrlFails) {
  // In turn: a scheme other than HTTP, an address with no host part, an IPv6 bracket left open,
  // and a port above 65535.
  const char* targets[] = {"ftp://127.0.0.1/x", "mailto:x", "http://[::1/",
                           "http://127.0.0.1:99999/"};
  for (const char* target : targets) {
    FakePrinter printer;
    printer.on("GET", "/from", Reply::redirect(302, target));
    HttpClient client;
    const std::string text =
        failure_text(client.send(request_to(printer.port(), "/from")));
    // Only the start is compared, because the reason in the brackets differs from target to
    // target. The URL named is the one that sent the redirect, not the target.
    EXPECT_TRUE(
        text.starts_with("HttpError(error following redirect for "
                         "http://" +
                         printer.address() +
                         "/from: the redirect's address does not "
                         "form a URL ("))
        << target << ": " << text;
    EXPECT_EQ(printer.requests().size(), 1u) << target;
  }
}

TEST(HttpClient, RequestsShareOneConnection) {
  FakePrinter printer;
  printer.on("GET", "/api/printer", Reply::text(200, "first"));
  printer.on("GET", "/api/v1/storage", Reply::text(200, "second"));
  HttpClient client;
  const auto first = client.send(request_to(printer.port(), "/api/printer"));
  const auto second =
      client.send(request_to(printer.port(), "/api/v1/storage"));
  ASSERT_TRUE(first && second) << failure_text(first) << failure_text(second);
  EXPECT_EQ(first->body, "first");
  EXPECT_EQ(second->body, "second");
  // Reuse depends on both sends going through the same client, and on the first reply having been
  // read to its end.
  EXPECT_EQ(printer.connection_count(), 1u);
}

TEST(HttpClient, BodyUpToTheCap) {
  FakePrinter printer;
  // The printer repeats a 1 MiB piece kMaxReplyBody >> 20 times, which adds up to the cap exactly
  // as long as the cap is a whole number of MiB. Chunked framing announces no total, so the client
  // can only count what arrives. A body of exactly the cap must still be accepted.
  Reply reply = Reply::text(200, std::string(1 << 20, 'a'));
  reply.framing = Reply::Framing::kChunked;
  reply.body_repeats = kMaxReplyBody >> 20;
  printer.on("GET", "/big", reply);
  HttpClient client;
  const auto got = client.send(request_to(printer.port(), "/big"));
  ASSERT_TRUE(got) << failure_text(got);
  EXPECT_EQ(got->body.size(), kMaxReplyBody);
}

// A server whose handler writes the reply itself, in timed pieces.
class PacedServer {
 public:
  using Steps = std::vector<std::pair<milliseconds, std::string>>;
  explicit PacedServer(Steps steps) {
    auto server = HttpServer::start(
        {},
        [steps = std::move(steps)](const ReceivedRequest&, ReplyWriter& out) {
          for (const auto& [pause, bytes] : steps) {
            if (!out.pause(pause) || !out.write(bytes)) return;
          }
        });
    if (!server) throw std::runtime_error(server.error());
    server_ = std::move(*server);
  }
  std::uint16_t port() const { return server_->port(); }

 private:
  std::unique_ptr<HttpServer> server_;
};

TEST(HttpClient, OwnTimeoutBoundsTheWholeExchange) {
  FakePrinter printer;
  printer.on("GET", "/silent", Reply::never_answer());
  Reply late = Reply::text(200, "late");
  late.delay = milliseconds(1500);
  printer.on("GET", "/late", late);

  // The client's own phases are short; the request's time-out replaces them.
  HttpClient client(HttpPhaseTimeouts{milliseconds(1000), milliseconds(1000)});
  auto silent = request_to(printer.port(), "/silent");
  // Longer than the client's 1000 ms phases on purpose: if those still applied, the error would
  // come sooner and speak of a missing reply head.
  silent.timeout = milliseconds(1500);
  auto started = Clock::now();
  EXPECT_EQ(failure_text(client.send(silent)),
            "HttpError(error sending request for http://" + printer.address() +
                "/silent: timed out: the request's time-out of 1500 ms "
                "elapsed)");
  // Not before the time-out (less the millisecond by which curl's timers
  // round); the ceiling only catches a hang, with room for two busy cores
  // under the sanitizers.
  EXPECT_GE(Clock::now() - started, milliseconds(1400));
  EXPECT_LT(Clock::now() - started, milliseconds(10000));

  // The head and two of the four body bytes come at once, so the 2000 ms time-out falls in the
  // body, before the rest at 3000 ms. The error must therefore say "reading body" instead of
  // "sending request".
  PacedServer dripping({{milliseconds(0),
                         "HTTP/1.1 200 OK\r\n"
                         "Content-Length: 4\r\n\r\n12"},
                        {milliseconds(3000), "34"}});
  auto drip = request_to(dripping.port(), "/drip");
  drip.timeout = milliseconds(2000);
  EXPECT_EQ(failure_text(client.send(drip)),
            "HttpError(error reading body for http://127.0.0.1:" +
                std::to_string(dripping.port()) +
                "/drip: timed out: the request's time-out of 2 s elapsed)");

  // The reply comes after 1500 ms, past the client's 1000 ms phase but within the request's own
  // 3000 ms, so a longer time-out must win as well.
  auto patient = request_to(printer.port(), "/late");
  patient.timeout = milliseconds(3000);
  const auto reply = client.send(patient);
  ASSERT_TRUE(reply) << failure_text(reply);
  EXPECT_EQ(reply->body, "late");
}

TEST(HttpClient, PhasesOfTheTimeout) {
  const milliseconds kPhase(1000);
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n";
  struct Case {
    const char* name;
    PacedServer::Steps steps;
    const char* failure;  // nullptr: the reply arrives
  };
  // The phases are counted apart. In the last case the head comes at 700 ms and the body ends 750
  // ms later, each under 1000 ms, though the total is 1450 ms.
  const Case cases[] = {
      {"no head",
       {{milliseconds(3000), head + "12345678"}},
       "error sending request for URL: timed out: no reply head within 1 s"},
      {"an interim head is not the reply's",
       {{milliseconds(0), "HTTP/1.1 100 Continue\r\n\r\n"},
        {milliseconds(2500), head + "12345678"}},
       "error sending request for URL: timed out: no reply head within 1 s"},
      {"body stalls after the head",
       {{milliseconds(0), head + "1234"}, {milliseconds(3000), "5678"}},
       "error reading body for URL: timed out: the body was not complete 1 s "
       "after the reply head"},
      // The head comes late but in time, the body over most of a second:
      // more than the head's phase in all, and no failure.
      {"slow but steady",
       {{milliseconds(700), head + "12"},
        {milliseconds(250), "34"},
        {milliseconds(250), "56"},
        {milliseconds(250), "78"}},
       nullptr},
  };
  for (const Case& c : cases) {
    PacedServer server(c.steps);
    HttpClient client(HttpPhaseTimeouts{kPhase, kPhase});
    const auto started = Clock::now();
    const auto reply = client.send(request_to(server.port(), "/"));
    const auto elapsed = Clock::now() - started;
    if (c.failure == nullptr) {
      ASSERT_TRUE(reply) << c.name << ": " << failure_text(reply);
      EXPECT_EQ(reply->body, "12345678") << c.name;
      continue;
    }
    std::string expected = c.failure;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    // The port is known only once the server runs, so the table holds the placeholder "URL". The
    // first match is replaced, so a failure text must not contain those letters earlier.
    expected.replace(expected.find("URL"), 3, url);
    EXPECT_EQ(failure_text(reply), "HttpError(" + expected + ")") << c.name;
    // Not before the phase's bound (less the millisecond by which curl's
    // timers round); a client that waited for the server's later bytes would
    // have had the reply, not this failure.
    EXPECT_GE(elapsed, kPhase - milliseconds(100)) << c.name;
  }
}

TEST(HttpClient, RedirectHeadsBelongToTheWaitForTheHead) {
  FakePrinter printer;
  Reply first = Reply::redirect(307, "/second");
  // Shorter than the 3000 ms phase, so the redirect does arrive and is followed, and the error
  // then names /second.
  first.delay = milliseconds(2500);
  printer.on("GET", "/first", first);
  Reply second = Reply::text(200, "done");
  // The second head would come 8.5 s after the start, too late whether the wait is counted from
  // the first request or from the redirect. The elapsed time then tells the two apart.
  second.delay = milliseconds(6000);
  printer.on("GET", "/second", second);
  HttpClient client(HttpPhaseTimeouts{milliseconds(3000), milliseconds(3000)});
  const auto started = Clock::now();
  EXPECT_EQ(failure_text(client.send(request_to(printer.port(), "/first"))),
            "HttpError(error sending request for http://" + printer.address() +
                "/second: timed out: no reply head within 3 s)");
  // Counted from the first request (3 s), not from the redirect (5.5 s or
  // more).
  EXPECT_LT(Clock::now() - started, milliseconds(5000));
}

TEST(HttpClient, ConnectingBelongsToTheWaitForTheHead) {
  // A listener whose backlog is full: the kernel drops further SYNs, so a
  // connect hangs.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one at bind. getsockname writes it back into
  // address, which the fillers and the URL below both use.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> fillers;
  // Nothing accepts, so finished connections stay queued, and four are more than a backlog of 0
  // holds. The fillers are non-blocking because a connect that finds the queue full would
  // otherwise hang the test itself, and their results are ignored for the same reason.
  for (int i = 0; i < 4; ++i) {
    const int filler =
        socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(filler, reinterpret_cast<sockaddr*>(&address), length);
    fillers.push_back(filler);
  }
  // The non-blocking connects may return before their handshakes are done; this gives the queue
  // time to fill before the client tries.
  usleep(100000);

  HttpClient client(HttpPhaseTimeouts{milliseconds(1000), milliseconds(1000)});
  const auto started = Clock::now();
  const std::uint16_t port = ntohs(address.sin_port);
  // No connection ever came about, yet the text is the one for a missing head, because connecting
  // is part of that phase.
  EXPECT_EQ(failure_text(client.send(request_to(port, "/"))),
            "HttpError(error sending request for http://127.0.0.1:" +
                std::to_string(port) +
                "/: timed out: no reply head within 1 s)");
  // The phase's bound, not a time-out of the connect's own (libcurl's is
  // 300 s): a ceiling far above 1 s still tells the two apart.
  EXPECT_LT(Clock::now() - started, milliseconds(10000));
  for (const int filler : fillers) close(filler);
  close(listener);
}

}  // namespace
}  // namespace vandrel::testing
