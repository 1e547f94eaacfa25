// The bytes of the simulator's replies, and when a connection stays open.
#include "printer_reply.h"

#include <gtest/gtest.h>

namespace vandrel::sim {
namespace {

// Pins down the exact bytes of replies and the conditions that keep a connection open. The first
// test runs a table of replies, each with its `keep_open` flag, through reply_bytes() and compares
// whole strings, so header order and line ends count too. The second asks keeps_connection() about
// one reply and request that stay open and about variants that do not. Neither needs a socket,
// since both functions work on plain values.
TEST(PrinterReply, FramesEachKindOfReply) {
  PrinterReply with_header = PrinterReply::message(405, "Method not allowed");
  // Expected ahead of Content-Type, since a reply's own headers are written first.
  with_header.headers.push_back({"Allow", "GET"});
  // 44 bytes past one full chunk of 256, so the sizes on the wire are 100 and 2c in hex.
  const PrinterReply long_json = PrinterReply::json(200, std::string(300, '7'));
  PrinterReply head_only = PrinterReply::json(200, R"({"a":1})");
  // The body stays set: its 7 bytes must still show up as Content-Length.
  head_only.head_only = true;
  const struct {
    PrinterReply reply;
    bool keep_open;
    std::string bytes;
  } cases[] = {
      {PrinterReply::json(200, R"({"a":1})"), true,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\n7\r\n{\"a\":1}\r\n0\r\n\r\n"},
      {PrinterReply::json(201, R"({"a":1})"), false,
       "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
       "Content-Length: 7\r\nConnection: close\r\n\r\n{\"a\":1}"},
      {long_json, true,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\n100\r\n" +
           std::string(256, '7') + "\r\n2c\r\n" + std::string(44, '7') +
           "\r\n0\r\n\r\n"},
      {PrinterReply::json(200, ""), true,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {with_header, true,
       "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET\r\n"
       "Content-Type: text/plain\r\nContent-Length: 18\r\n\r\n"
       "Method not allowed"},
      // The head of the JSON reply, framed by its length, not chunked.
      {head_only, true,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
       "Content-Length: 7\r\n\r\n"},
      {PrinterReply::empty(201), false,
       "HTTP/1.1 201 Created\r\nContent-Length: 0\r\nConnection: "
       "close\r\n\r\n"},
      {PrinterReply::empty(204), false,
       "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    // Four rows print "200 1" here, so the compared bytes tell which one failed.
    EXPECT_EQ(reply_bytes(c.reply, c.keep_open), c.bytes)
        << c.reply.status << " " << c.keep_open;
  }
}

// Each refused pair differs from the accepted one in a single respect, so a failure points at one
// condition of keeps_connection().
TEST(PrinterReply, KeepsTheConnectionOnlyWhenBothSidesWantIt) {
  ReceivedRequest http11;
  http11.version = "HTTP/1.1";
  ReceivedRequest asks_close = http11;
  asks_close.headers.push_back({"Connection", "close"});
  ReceivedRequest http10;
  http10.version = "HTTP/1.0";
  // With keep-alive wants_close() is false, which leaves the version check alone to refuse this
  // request.
  http10.headers.push_back({"Connection", "keep-alive"});
  ReceivedRequest cut_short = http11;
  // `complete` starts out true, so the other requests count as whole.
  cut_short.complete = false;
  PrinterReply closing = PrinterReply::empty(204);
  closing.close = true;
  const PrinterReply open = PrinterReply::empty(204);
  EXPECT_TRUE(keeps_connection(open, http11));
  EXPECT_FALSE(keeps_connection(closing, http11));
  EXPECT_FALSE(keeps_connection(open, asks_close));
  EXPECT_FALSE(keeps_connection(open, http10));
  EXPECT_FALSE(keeps_connection(open, cut_short));
}

}  // namespace
}  // namespace vandrel::sim
