// Playing a Reply: the head is built from the reply's fields, the body framed
// as the reply says, and every byte goes through one sender that applies the
// drip and the cut.
#include "scripted_reply.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace vandrel::testing {
namespace {

// Sends bytes one by one when dripping, and stops sending after the cut.
class Sender {
 public:
  Sender(const Reply& reply, ReplyWriter& writer)
      : reply_(reply), writer_(writer), cut_left_(reply.cut_after) {}

  // Sends `bytes` (counted towards the cut unless they belong to the head);
  // returns false when sending is over: the cut is reached or the
  // connection or the server is gone.
  bool send(std::string_view bytes, bool counted = true) {
    bool cut = false;
    if (counted && cut_left_) {
      // The >= makes a cut that falls exactly at the end of `bytes` count as reached. With
      // cut_after 10 and "hello world" in one chunk, the size line "b\r\n" leaves 7, then "hello
      // w" goes out and sending is over.
      if (bytes.size() >= *cut_left_) {
        bytes = bytes.substr(0, static_cast<std::size_t>(*cut_left_));
        cut = true;
      }
      *cut_left_ -= bytes.size();
    }
    if (reply_.drip.count() == 0) {
      if (!writer_.write(bytes)) return fail();
    } else {
      // The pause follows every byte, the last one too, so the first byte of the next send() keeps
      // its distance as well.
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!writer_.write(bytes.substr(i, 1))) return fail();
        if (!writer_.pause(reply_.drip)) return fail();
      }
    }
    // Stays set once reached, since play_reply asks for it after the body, when the results of the
    // single sends are gone.
    cut_reached_ = cut_reached_ || cut;
    return !cut;
  }

  bool cut_reached() const { return cut_reached_; }
  bool failed() const { return failed_; }

 private:
  // Keeps a failure apart from a cut, for which send() returns false as well: after a cut the
  // reply's ending still applies, after a failure play_reply just closes.
  bool fail() {
    failed_ = true;
    return false;
  }

  const Reply& reply_;
  ReplyWriter& writer_;
  // A copy of Reply::cut_after, counted down over all sends, so that the reply itself stays
  // unchanged.
  std::optional<std::uint64_t> cut_left_;
  bool cut_reached_ = false;
  bool failed_ = false;
};

// Both reply_head and play_reply ask this, so the header and what happens to the connection agree.
// A kept-alive reply with Framing::kClose has to close, since nothing else marks the end of its
// body; kSilentClose, kReset and kHold give false and so stay unannounced.
bool announces_close(const Reply& reply, const ReceivedRequest& request) {
  if (reply.ending == Reply::Ending::kClose) return true;
  return reply.ending == Reply::Ending::kKeepAlive &&
         (request.wants_close() || reply.framing == Reply::Framing::kClose);
}

std::string hex(std::size_t size) {
  // Room for the 16 digits of a 64-bit size and the terminating zero; 26 gives "1a".
  char digits[20];
  std::snprintf(digits, sizeof digits, "%zx", size);
  return digits;
}

// Sends the body once, framed; false when sending is over.
bool send_body(const Reply& reply, Sender& sender) {
  if (reply.framing != Reply::Framing::kChunked) return sender.send(reply.body);
  std::string_view rest = reply.body;
  auto send_chunk = [&](std::size_t size) {
    // A size past the end of the body is clamped: "abc" with sizes 2 and 5 goes out as "ab" and
    // "c". A size of 0, listed or clamped, makes the chunk that ends a chunked body.
    size = std::min(size, rest.size());
    const bool sent = sender.send(hex(size) + "\r\n") &&
                      sender.send(rest.substr(0, size)) && sender.send("\r\n");
    rest.remove_prefix(size);
    return sent;
  };
  for (const std::size_t size : reply.chunk_sizes)
    if (!send_chunk(size)) return false;
  // An empty rest gets no chunk: its size of 0 would end the body before the next repeat.
  return rest.empty() || send_chunk(rest.size());
}

}  // namespace

Reply Reply::text(int status, std::string body, std::string content_type) {
  Reply reply;
  reply.status = status;
  reply.headers = {"Content-Type: " + std::move(content_type)};
  reply.body = std::move(body);
  return reply;
}

Reply Reply::redirect(int status, std::string location) {
  Reply reply;
  reply.status = status;
  reply.headers = {"Location: " + std::move(location)};
  return reply;
}

Reply Reply::never_answer() { return raw_bytes("", Ending::kHold); }

Reply Reply::raw_bytes(std::string bytes, Ending ending) {
  Reply reply;
  // Having `raw` set keeps play_reply from building a head and lets the body go out even to a HEAD
  // request. The bytes go into `body` because those of `raw` do not count towards the cut.
  reply.raw = "";
  reply.body = std::move(bytes);
  reply.framing = Framing::kAsIs;
  reply.ending = ending;
  return reply;
}

std::string reason_phrase(int status) {
  static constexpr std::pair<int, const char*> kPhrases[] = {
      {100, "Continue"},
      {200, "OK"},
      {201, "Created"},
      {204, "No Content"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {411, "Length Required"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {503, "Service Unavailable"},
  };
  for (const auto& [code, phrase] : kPhrases)
    if (code == status) return phrase;
  return "";
}

std::string reply_head(const Reply& reply, const ReceivedRequest& request) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     reply.reason.value_or(reason_phrase(reply.status)) +
                     "\r\n";
  for (const auto& line : reply.headers) head += line + "\r\n";
  switch (reply.framing) {
    case Reply::Framing::kContentLength:
      // A 5-byte body sent 3 times announces 15. A HEAD request gets the same value, though no
      // body follows.
      head += "Content-Length: " +
              std::to_string(reply.content_length.value_or(
                  reply.body.size() * reply.body_repeats)) +
              "\r\n";
      break;
    case Reply::Framing::kChunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    case Reply::Framing::kClose:
    case Reply::Framing::kAsIs:
      break;
  }
  if (announces_close(reply, request)) head += "Connection: close\r\n";
  return head + "\r\n";
}

void play_reply(const Reply& reply, const ReceivedRequest& request,
                ReplyWriter& writer) {
  if (reply.delay.count() > 0 && !writer.pause(reply.delay)) {
    writer.close();
    return;
  }
  Sender sender(reply, writer);
  const bool head_sent =
      sender.send(reply.raw ? *reply.raw : reply_head(reply, request),
                  /*counted=*/false);
  // A reply to HEAD has no body, unless the test wrote the head itself.
  if (head_sent && (reply.raw || request.method != "HEAD")) {
    // An empty body repeated forever would spin without sending a byte.
    const std::uint64_t repeats =
        reply.body.empty() ? std::min<std::uint64_t>(reply.body_repeats, 1)
                           : reply.body_repeats;
    bool sending = true;
    for (std::uint64_t i = 0; sending && i < repeats; ++i)
      sending = send_body(reply, sender);
    if (sending && reply.framing == Reply::Framing::kChunked &&
        reply.last_chunk) {
      // Counted like the body, so a cut can fall within these five bytes; after an earlier cut
      // they are not sent.
      sender.send("0\r\n\r\n");
    }
  }

  if (sender.failed()) {
    writer.close();
    return;
  }
  switch (reply.ending) {
    case Reply::Ending::kKeepAlive:
      // After a cut the client may still expect bytes and would take the next reply on this
      // connection for the rest of this one.
      if (sender.cut_reached() || announces_close(reply, request))
        writer.close();
      break;
    case Reply::Ending::kClose:
    case Reply::Ending::kSilentClose:
      writer.close();
      break;
    case Reply::Ending::kReset:
      writer.reset();
      break;
    case Reply::Ending::kHold:
      writer.hold();
      break;
  }
}

}  // namespace vandrel::testing
