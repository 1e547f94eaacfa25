// The fake printer driven by a raw socket client on loopback: what it records
// of each request, and the exact bytes of the replies it plays.
#include "fake_printer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fnv1a.h"
#include "raw_client.h"

namespace vandrel::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Three requests on two connections cover keep-alive, the parsing of targets and headers, and both
// ways of framing a body. Each reply is read before the next request goes out, which fixes the
// order of the records that the checks below index.
TEST(FakePrinter, RecordsRequestsAsTheyArrived) {
  FakePrinter printer;
  printer.on("GET", "/api/printer", Reply::text(200, "one"));
  printer.on("PUT", "/api/v1/files/usb/a.bgcode", Reply::text(201, "two"));

  RawClient first(printer.port());
  // An absolute-form target, as a proxy receives it, is matched by its path.
  first.send_bytes(
      "GET http://127.0.0.1:9/api/printer?x=1 HTTP/1.1\r\n"
      "Host: 127.0.0.1:9\r\nX-Api-Key:  key \r\nx-dup: 1\r\nX-DUP: 2\r\n\r\n");
  EXPECT_TRUE(first.read_until("one").ends_with("\r\n\r\none"));
  // Chunks of 5 and 6 bytes make the 11 bytes of "hello world". The chunk extension after the
  // semicolon and the trailer must be consumed without reaching the recorded body, or the size and
  // digest checks below fail.
  first.send_bytes(
      "PUT /api/v1/files/usb/a.bgcode HTTP/1.1\r\n"
      "Transfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\n6;name=value\r\n world\r\n0\r\nTrailer: t\r\n\r\n");
  EXPECT_TRUE(first.read_until("two").ends_with("\r\n\r\ntwo"));
  RawClient second(printer.port());
  // Lines that end in a bare LF are accepted as well. No script matches /x, so the default reply
  // comes back, whose 10 bytes include the final newline.
  second.send_bytes("POST /x HTTP/1.1\nContent-Length: 3\n\nabc");
  EXPECT_EQ(second.read_until("not found\n"),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n"
            "Content-Length: 10\r\n\r\nnot found\n");

  ASSERT_TRUE(printer.wait_for_requests(3, milliseconds(5000)));
  const auto requests = printer.requests();
  ASSERT_EQ(requests.size(), 3u);
  const ReceivedRequest& get = requests[0];
  EXPECT_EQ(get.request_line,
            "GET http://127.0.0.1:9/api/printer?x=1 HTTP/1.1");
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.target, "http://127.0.0.1:9/api/printer?x=1");
  EXPECT_EQ(get.path, "/api/printer");
  EXPECT_EQ(get.version, "HTTP/1.1");
  // Values lose the spaces around them, while names keep the case they were sent in. Repeated
  // headers stay separate entries in their order of arrival; only the lookups by name below ignore
  // case.
  EXPECT_EQ(get.headers, (std::vector<HeaderLine>{{"Host", "127.0.0.1:9"},
                                                  {"X-Api-Key", "key"},
                                                  {"x-dup", "1"},
                                                  {"X-DUP", "2"}}));
  EXPECT_EQ(get.header("x-api-key"), "key");
  EXPECT_EQ(get.header_values("X-Dup"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(get.body_size, 0u);
  // An empty body leaves the 64-bit FNV-1a hash at its starting value, so a digest is present even
  // when no body came.
  EXPECT_EQ(get.body_digest, "cbf29ce484222325");

  const ReceivedRequest& put = requests[1];
  EXPECT_TRUE(put.chunked);
  EXPECT_EQ(put.body, "hello world");
  EXPECT_EQ(put.body_size, 11u);
  EXPECT_EQ(put.body_digest, fnv1a64_hex("hello world"));
  // The literal pins the hash itself: the comparison with fnv1a64_hex alone would also pass if
  // both sides computed the same wrong value.
  EXPECT_EQ(put.body_digest, "779a65e7023cd2e7");
  EXPECT_TRUE(put.complete);

  const ReceivedRequest& post = requests[2];
  EXPECT_FALSE(post.chunked);
  EXPECT_EQ(post.body, "abc");
  EXPECT_EQ(post.headers, (std::vector<HeaderLine>{{"Content-Length", "3"}}));

  // Both indexes count from 0. The GET and the PUT share connection 0 as its requests 0 and 1, and
  // the POST opens connection 1.
  EXPECT_EQ(get.connection_index, 0u);
  EXPECT_EQ(get.index_on_connection, 0u);
  EXPECT_EQ(put.connection_index, 0u);
  EXPECT_EQ(put.index_on_connection, 1u);
  EXPECT_EQ(post.connection_index, 1u);
  // The PUT was sent only after the GET's reply had been read, so it cannot start before the GET
  // was received. Equal times are allowed because two readings of the clock may coincide.
  EXPECT_LE(get.started, get.received);
  EXPECT_LE(get.received, put.started);
  EXPECT_EQ(printer.connection_count(), 2u);
}

TEST(FakePrinter, KeepsTheStartOfEachBodyAndRecordsCutBodies) {
  HttpServerOptions options;
  // The limit shortens only the stored text. The first request below keeps "0123" of its ten
  // bytes, while its size and digest still cover all ten.
  options.keep_body_bytes = 4;
  FakePrinter printer(options);
  RawClient client(printer.port());
  client.send_bytes("PUT /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789");
  client.read_until("not found\n");
  // A client that closes mid-body still leaves a record, marked incomplete.
  client.send_bytes("PUT /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234");
  // Ending the client's writes after 5 of the 10 declared bytes tells the server that no more will
  // come. No reply is read for this request, so the test has to wait for the record before it
  // looks.
  client.shutdown_writes();
  ASSERT_TRUE(printer.wait_for_requests(2, milliseconds(5000)));
  const auto requests = printer.requests();
  EXPECT_EQ(requests[0].body, "0123");
  EXPECT_EQ(requests[0].body_size, 10u);
  EXPECT_EQ(requests[0].body_digest, fnv1a64_hex("0123456789"));
  EXPECT_TRUE(requests[0].complete);
  // The size counts the bytes that arrived, not the 10 that Content-Length announced.
  EXPECT_EQ(requests[1].body_size, 5u);
  EXPECT_FALSE(requests[1].complete);
}

TEST(FakePrinter, PlaysScriptedRepliesInTurn) {
  FakePrinter printer;
  printer.on("GET", "/seq",
             {Reply::text(200, "first"), Reply::text(200, "second")});
  printer.on("*", "/any", Reply::text(200, "any"));
  // This script calls back into the fake that is running it, which works only because computed
  // replies run without the fake's mutex held.
  printer.on("GET", "/count", [&](const ReceivedRequest&) {
    return Reply::text(200, std::to_string(printer.requests().size()) + "!");
  });
  RawClient client(printer.port());
  // All five requests share one connection, so each reply must leave it open. The third /seq
  // request shows the last reply repeating, and /count answers 5 because its own request is
  // recorded before its reply is computed.
  const std::pair<const char*, const char*> exchanges[] = {
      {"GET /seq HTTP/1.1\r\n\r\n", "first"},
      {"GET /seq HTTP/1.1\r\n\r\n", "second"},
      {"GET /seq HTTP/1.1\r\n\r\n", "second"},
      {"DELETE /any HTTP/1.1\r\n\r\n", "any"},
      {"GET /count HTTP/1.1\r\n\r\n", "5!"},
  };
  for (const auto& [request, body] : exchanges) {
    client.send_bytes(request);
    // Requiring the blank line right before the body shows that nothing was sent between the head
    // and the expected text.
    EXPECT_TRUE(
        client.read_until(body).ends_with(std::string("\r\n\r\n") + body))
        << request;
  }
}

// Every case: the reply scripted for GET /r, and the exact bytes that a
// client which asked for "Connection: close" receives until the server
// closes (or resets) the connection.
TEST(FakePrinter, SendsRepliesByteForByte) {
  Reply chunked = Reply::text(200, "abcdef");
  chunked.framing = Reply::Framing::kChunked;
  // The listed sizes cover only the first 3 of the 6 bytes. The rest goes out as one more chunk,
  // so the expected chunks are "a", "bc" and "def".
  chunked.chunk_sizes = {1, 2};
  Reply close_delimited = Reply::text(200, "abc");
  close_delimited.framing = Reply::Framing::kClose;
  // The head promises 10 bytes but 3 are sent. A silent close also leaves out the "Connection:
  // close" line, so the client gets no notice in the head that the connection will end.
  Reply short_body;
  short_body.body = "abc";
  short_body.content_length = 10;
  short_body.ending = Reply::Ending::kSilentClose;
  // A line without a colon, a control character and a repeated name must all go out just as
  // scripted, with neither checks nor merging. The framing and connection lines follow them.
  Reply odd_head;
  odd_head.status = 299;
  odd_head.reason = "Odd";
  odd_head.headers = {"X-No-Colon", "X-Control: a\x01b", "X-Dup: 1",
                      "X-Dup: 2"};
  // The head still declares all 10 bytes. The cut lets 4 of them through, and then the connection
  // is reset instead of being closed in order.
  Reply reset_mid_body = Reply::text(200, "0123456789");
  reset_mid_body.cut_after = 4;
  reset_mid_body.ending = Reply::Ending::kReset;
  // The delay and the drip change only the timing, so the bytes expected are those of the raw
  // reply itself.
  Reply dripping = Reply::raw_bytes("HTTP/1.1 204 No Content\r\n\r\n");
  dripping.drip = milliseconds(1);
  dripping.delay = milliseconds(20);
  Reply repeated = Reply::text(200, "ab");
  // The declared length must count the repeats: 2 bytes sent 3 times give 6.
  repeated.body_repeats = 3;
  // The text in `raw` takes the place of the generated head, here an interim reply followed by the
  // final one, and the body "hi" follows it. No "Connection: close" line is added to it.
  Reply interim = Reply::raw_bytes("hi", Reply::Ending::kKeepAlive);
  interim.raw =
      "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
      "2\r\n\r\n";
  // This copies `chunked` after its chunk sizes are set, so the two cases differ only in the
  // missing zero-size chunk and in how the connection ends.
  Reply endless_chunks = chunked;
  endless_chunks.last_chunk = false;
  endless_chunks.ending = Reply::Ending::kSilentClose;

  const struct {
    const char* name;
    Reply reply;
    std::string received;
    bool reset;
  } cases[] = {
      {"text", Reply::text(200, "hi"),
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
       "2\r\nConnection: close\r\n\r\nhi",
       false},
      {"chunked", chunked,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: "
       "chunked\r\nConnection: close\r\n\r\n"
       "1\r\na\r\n2\r\nbc\r\n3\r\ndef\r\n0\r\n\r\n",
       false},
      {"endless chunks", endless_chunks,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: "
       "chunked\r\n\r\n1\r\na\r\n2\r\nbc\r\n3\r\ndef\r\n",
       false},
      {"close-delimited", close_delimited,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: "
       "close\r\n\r\nabc",
       false},
      {"short body", short_body,
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false},
      {"repeated body", repeated,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
       "6\r\nConnection: close\r\n\r\nababab",
       false},
      {"odd head", odd_head,
       "HTTP/1.1 299 Odd\r\nX-No-Colon\r\nX-Control: a\x01b\r\nX-Dup: "
       "1\r\nX-Dup: 2\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       false},
      {"redirect", Reply::redirect(302, "http://127.0.0.2:1/x"),
       "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2:1/x\r\n"
       "Content-Length: 0\r\nConnection: close\r\n\r\n",
       false},
      {"garbage", Reply::raw_bytes("garbage\n"), "garbage\n", false},
      {"interim reply", interim,
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
       "2\r\n\r\nhi",
       false},
      {"dripping", dripping, "HTTP/1.1 204 No Content\r\n\r\n", false},
      {"reset mid-body", reset_mid_body,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
       "10\r\n\r\n0123",
       true},
  };
  // A new fake for each case keeps scripts and connections apart. Reading goes on until the
  // connection ends, so surplus bytes fail the comparison too, and reset() is asked only
  // afterwards, when the way it ended is known.
  for (const auto& c : cases) {
    FakePrinter printer;
    printer.on("GET", "/r", c.reply);
    RawClient client(printer.port());
    client.send_bytes("GET /r HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(client.read_until(), c.received) << c.name;
    EXPECT_EQ(client.reset(), c.reset) << c.name;
  }
}

TEST(FakePrinter, RefusesMalformedRequests) {
  FakePrinter printer;
  // In turn: no version, an unsupported version, a header line without a colon, two lengths that
  // disagree, and a chunk size that is not hexadecimal. A request that slipped through would get
  // the default 404 instead of the 400.
  for (const char* request :
       {"GET /r\r\n\r\n", "GET /r HTTP/2.0\r\n\r\n",
        "GET /r HTTP/1.1\r\nNo-Colon\r\n\r\n",
        "GET /r HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
        "PUT /r HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}) {
    RawClient client(printer.port());
    client.send_bytes(request);
    EXPECT_EQ(client.read_until(),
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
              "Connection: close\r\n\r\n")
        << request;
  }
  // A refused request leaves no record, even the last one, whose head is valid and whose body is
  // not. That differs from a body cut short by the client, which is recorded as incomplete.
  EXPECT_TRUE(printer.requests().empty());
}

// Whatever a reply is waiting for, the fake stops at once, not after the
// minutes that the replies wait: the bound is many times what stopping takes.
TEST(FakePrinter, StopsPromptlyWhileRepliesWait) {
  // The fake is held by pointer so that the test can destroy it at a chosen moment and time the
  // destructor.
  auto printer = std::make_unique<FakePrinter>();
  Reply slow = Reply::text(200, "never seen");
  slow.delay = std::chrono::minutes(5);
  Reply dripping = Reply::text(200, "0123456789");
  dripping.drip = std::chrono::minutes(1);
  printer->on("GET", "/hold", Reply::never_answer());
  printer->on("GET", "/slow", slow);
  printer->on("GET", "/drip", dripping);
  // The clients outlive the loop so that their connections are still open, with replies pending,
  // when the fake is stopped.
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const char* path : {"/hold", "/slow", "/drip"}) {
    clients.push_back(std::make_unique<RawClient>(printer->port()));
    clients.back()->send_bytes(std::string("GET ") + path +
                               " HTTP/1.1\r\n\r\n");
  }
  // A connection that never sends a request.
  RawClient idle(printer->port());
  // Without this wait the fake might be stopped before the requests reach it, and the test would
  // pass without any reply waiting. The idle connection sends nothing and so adds nothing to the
  // count.
  ASSERT_TRUE(printer->wait_for_requests(3, milliseconds(5000)));
  const auto before = Clock::now();
  printer.reset();
  EXPECT_LT(Clock::now() - before, milliseconds(5000));
  // Stopping must drop the delayed reply, not send it early. The dripping one may already have
  // delivered some bytes, so only the delayed text is looked for.
  for (auto& client : clients)
    EXPECT_EQ(client->read_until("", milliseconds(1000)).find("never seen"),
              std::string::npos);
}

TEST(FakePrinter, ListensOnLoopbackAddressesOnly) {
  for (const char* host : {"127.0.0.3", "::1"}) {
    if (unused_port(host) == 0) continue;  // no IPv6 on this machine
    HttpServerOptions options;
    options.host = host;
    FakePrinter printer(options);
    // An IPv6 address needs brackets to keep its own colons apart from the one before the port.
    EXPECT_EQ(printer.address(),
              std::string(host) == "::1"
                  ? "[::1]:" + std::to_string(printer.port())
                  : "127.0.0.3:" + std::to_string(printer.port()));
    RawClient client(printer.port(), host);
    client.send_bytes("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(client.read_until().starts_with("HTTP/1.1 404 Not Found\r\n"))
        << host;
  }
  // Only literal loopback addresses are accepted, so even the name "localhost" is refused, as are
  // the wildcard addresses. The null handler is never called, because start() fails before any
  // request can arrive.
  for (const char* host : {"0.0.0.0", "192.168.1.20", "::", "localhost", ""}) {
    HttpServerOptions options;
    options.host = host;
    const auto server = HttpServer::start(options, nullptr);
    ASSERT_FALSE(server) << host;
    EXPECT_EQ(server.error(), "not a loopback address: " + std::string(host));
  }
}

TEST(FakePrinter, AnswersSilentConnectionsAfterTheIdleTime) {
  HttpServerOptions options;
  options.idle_timeout = milliseconds(50);
  options.idle_reply = "HTTP/1.1 408 Request Timeout\r\n\r\n";
  FakePrinter printer(options);
  RawClient client(printer.port());
  // The blank line that ends the head is missing, so the request stays incomplete and the idle
  // time runs out. The configured reply is then sent byte for byte.
  client.send_bytes("GET / HTTP/1.1\r\n");
  EXPECT_EQ(client.read_until(), options.idle_reply);
}

TEST(FakePrinter, StopsItselfAtTheEndOfItsLifetime) {
  HttpServerOptions options;
  options.lifetime = milliseconds(100);
  FakePrinter printer(options);
  printer.on("GET", "/hold", Reply::never_answer());
  RawClient held(printer.port());
  held.send_bytes("GET /hold HTTP/1.1\r\n\r\n");
  // The held request never gets an answer, so this read lasts until the fake closes the connection
  // at the end of its 100 ms. The later connection attempt relies on that wait to find the port
  // closed.
  EXPECT_EQ(held.read_until("", milliseconds(5000)), "");
  RawClient late(printer.port());
  EXPECT_EQ(late.connect_errno(), ECONNREFUSED);
}

TEST(FakePrinter, UnusedPortRefusesConnections) {
  // unused_port() returns 0 when it finds no port, which is ruled out first so that the refusal
  // below is that of a real port with no listener.
  const std::uint16_t port = unused_port();
  ASSERT_NE(port, 0);
  RawClient client(port);
  EXPECT_FALSE(client.connected());
  EXPECT_EQ(client.connect_errno(), ECONNREFUSED);
}

}  // namespace
}  // namespace vandrel::testing
