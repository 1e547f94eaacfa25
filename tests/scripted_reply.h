// A scripted HTTP reply and how it goes on the wire: a well-formed reply, or
// one that a broken or hostile printer might send (wrong framing, malformed
// headers, garbage, a slow drip, a cut or a reset mid-body, no answer at all).
#ifndef VANDREL_TESTS_SCRIPTED_REPLY_H_
#define VANDREL_TESTS_SCRIPTED_REPLY_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fnv1a.h"
#include "http_server.h"

namespace vandrel::testing {

// The fake printer and its replies build on the simulator's HTTP server.
using sim::fnv1a64_hex;
using sim::HeaderLine;
using sim::HttpServer;
using sim::HttpServerOptions;
using sim::ReceivedRequest;
using sim::ReplyWriter;
using sim::unused_port;

struct Reply {
  // How the body is delimited.
  enum class Framing {
    kContentLength,  // "Content-Length" of the body (or of `content_length`)
    kChunked,        // "Transfer-Encoding: chunked", chunks of `chunk_sizes`
    kClose,          // no length: the body ends when the connection closes
    kAsIs,           // no framing header added; the body bytes go out
                     // unchanged (invalid chunk lines, two Content-Lengths...)
  };
  // What happens to the connection after the bytes are sent.
  enum class Ending {
    kKeepAlive,    // open for the next request; closed (with "Connection:
                   // close" in the head) when the request asked for that
    kClose,        // "Connection: close" in the head, closed after the reply
    kSilentClose,  // closed after the bytes, without a word in the head
    kReset,        // reset (RST) after the bytes
    kHold,         // held open and silent until the client gives up
  };
  static constexpr std::uint64_t kForever =
      std::numeric_limits<std::uint64_t>::max();

  int status = 200;
  // The reason phrase; nullopt: the usual one for `status` ("OK", "Not
  // Found"...).
  std::optional<std::string> reason;
  // Header lines as sent, in order, without line ends: any bytes, so also
  // lines without a colon, control bytes and duplicates. Framing and
  // "Connection: close" lines are added after them.
  std::vector<std::string> headers;
  std::string body;  // raw bytes
  Framing framing = Framing::kContentLength;
  // With kContentLength: the value sent instead of the true length.
  std::optional<std::uint64_t> content_length;
  // With kChunked: the sizes of the first chunks; what remains of the body
  // goes in one more chunk. Empty: the body in one chunk.
  std::vector<std::size_t> chunk_sizes;
  // With kChunked: false leaves out the last chunk ("0\r\n\r\n"), so that the
  // body never ends (pair it with Ending::kHold).
  bool last_chunk = true;
  // The body is sent this many times in a row (the Content-Length counts them
  // all; chunked, each time in the chunks above). kForever streams until the
  // client goes away or the server stops; use it with kChunked or kClose.
  std::uint64_t body_repeats = 1;
  // Bytes sent verbatim in place of the head that the fields above make
  // (garbage for a status line, a head that never ends, an interim 100 reply
  // before the real one); the body follows, framed as `framing` says, so use
  // kAsIs with it.
  std::optional<std::string> raw;
  // Waited before the first byte.
  std::chrono::milliseconds delay{0};
  // Nonzero: every byte (of head and body) is sent alone, this long after
  // the one before.
  std::chrono::milliseconds drip{0};
  // Only the first N bytes after the head (of the framed body) are sent, then
  // `ending` applies.
  std::optional<std::uint64_t> cut_after;
  Ending ending = Ending::kKeepAlive;

  // A reply with `status`, a "Content-Type" header and `body`.
  static Reply text(int status, std::string body,
                    std::string content_type = "text/plain");
  // A redirect: `status` (301, 302, 303, 307, 308) with "Location: location".
  static Reply redirect(int status, std::string location);
  // Accepts the request and never answers; holds the connection open.
  static Reply never_answer();
  // Sends `bytes` verbatim, with no head of its own, and then ends the
  // connection as `ending` says; `cut_after` counts these bytes.
  static Reply raw_bytes(std::string bytes, Ending ending = Ending::kClose);
};

// The usual reason phrase for `status`, "" for an unknown one.
std::string reason_phrase(int status);

// The head of `reply` (status line, headers, framing headers, blank line) as
// sent in answer to `request`.
std::string reply_head(const Reply& reply, const ReceivedRequest& request);

// Sends `reply` to the client of `request` through `writer` and ends the
// connection as the reply says.
void play_reply(const Reply& reply, const ReceivedRequest& request,
                ReplyWriter& writer);

}  // namespace vandrel::testing

#endif  // VANDREL_TESTS_SCRIPTED_REPLY_H_
