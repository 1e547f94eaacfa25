// PrinterReply on the wire. JSON bodies are cut into chunks of at most
// kChunkBytes, as a server with a small send buffer writes them.
#include "printer_reply.h"

#include <algorithm>
#include <cstdio>

namespace vandrel::sim {
namespace {

// Builds replies as values and turns them into HTTP/1.1 bytes. json() and message() both start
// from empty() and add a content type and a body. The answer of keeps_connection() is meant for
// the `keep_open` of reply_bytes(), where it selects the body's framing as well as the Connection
// line. Nothing here is kept between calls.
constexpr std::size_t kChunkBytes = 256;

// Lowercase and without a prefix, as a chunk size line needs it: 256 gives "100", 44 gives "2c". A
// 64-bit value takes at most 16 digits and the terminator, which fits.
std::string hex(std::size_t value) {
  char digits[20];
  std::snprintf(digits, sizeof digits, "%zx", value);
  return digits;
}

}  // namespace

PrinterReply PrinterReply::json(int status, std::string body) {
  PrinterReply reply = empty(status);
  reply.content_type = "application/json";
  reply.body = std::move(body);
  return reply;
}

PrinterReply PrinterReply::message(int status, std::string_view text) {
  PrinterReply reply = empty(status);
  reply.content_type = "text/plain";
  reply.body = std::string(text);
  return reply;
}

PrinterReply PrinterReply::empty(int status) {
  PrinterReply reply;
  reply.status = status;
  return reply;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    // The status line then ends in the space after the code, which HTTP/1.1 requires even without
    // a phrase.
    default:
      return "";
  }
}

// The version is compared whole, so an HTTP/1.0 client is closed on even if it sent keep-alive,
// and is not sent chunked coding, which HTTP/1.0 lacks.
bool keeps_connection(const PrinterReply& reply,
                      const ReceivedRequest& request) {
  return !reply.close && !request.wants_close() &&
         request.version == "HTTP/1.1" && request.complete;
}

std::string reply_bytes(const PrinterReply& reply, bool keep_open) {
  std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                      std::string(reason_phrase(reply.status)) + "\r\n";
  for (const auto& header : reply.headers)
    bytes += header.name + ": " + header.value + "\r\n";
  if (!reply.content_type.empty())
    bytes += "Content-Type: " + reply.content_type + "\r\n";
  // The prefix match also accepts a type with parameters, such as a charset.
  const bool chunked = keep_open && !reply.head_only &&
                       reply.content_type.starts_with("application/json");
  // A 204 has no body and, by HTTP's rules, no Content-Length either.
  if (chunked)
    bytes += "Transfer-Encoding: chunked\r\n";
  else if (reply.status != 204)
    bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  if (!keep_open) bytes += "Connection: close\r\n";
  bytes += "\r\n";
  // Returns only now because Content-Length above is taken from the body that is left out.
  if (reply.head_only) return bytes;
  if (!chunked) return bytes + reply.body;
  // 300 bytes give chunks of 256 and 44; an empty body skips the loop and sends the last chunk
  // alone.
  for (std::size_t at = 0; at < reply.body.size(); at += kChunkBytes) {
    const std::size_t size = std::min(kChunkBytes, reply.body.size() - at);
    bytes += hex(size) + "\r\n" + reply.body.substr(at, size) + "\r\n";
  }
  // The zero-size chunk ends the body; without it the client would go on waiting on the open
  // connection.
  return bytes + "0\r\n\r\n";
}

}  // namespace vandrel::sim
