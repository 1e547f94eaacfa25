// A reply of the simulated printer as a value (status, headers, body) and its
// bytes on the wire: JSON replies on a connection that stays open go out in
// chunked coding, as the printer sends them; every other reply carries a
// Content-Length.
#ifndef VANDREL_SIMULATOR_PRINTER_REPLY_H_
#define VANDREL_SIMULATOR_PRINTER_REPLY_H_

#include <string>
#include <string_view>
#include <vector>

#include "received_request.h"

namespace vandrel::sim {

struct PrinterReply {
  int status = 200;
  // Header lines besides Content-Type and the framing and connection ones.
  std::vector<HeaderLine> headers;
  std::string content_type;  // empty: no body and no Content-Type
  std::string body;
  bool close = false;  // the connection is closed after the reply
  // An answer to HEAD: the head that the body would have, Content-Length
  // included, and not the body.
  bool head_only = false;

  // A reply of `status` with a JSON body.
  static PrinterReply json(int status, std::string body);
  // A refusal: the printer's short message ("File already exists") as the
  // whole plain-text body.
  static PrinterReply message(int status, std::string_view text);
  // A reply of `status` without a body.
  static PrinterReply empty(int status);
};

// Returns the reason phrase of `status` ("Not Found"), "" for one unknown.
std::string_view reason_phrase(int status);

// True when the connection stays open after `reply` to `request`: neither
// the reply nor the request asks for it to close, the request is HTTP/1.1,
// and its body arrived whole.
bool keeps_connection(const PrinterReply& reply,
                      const ReceivedRequest& request);

// Returns the bytes of `reply`: chunked when it is JSON and `keep_open`, else
// with a Content-Length; "Connection: close" when not `keep_open`; without
// the body when it is `head_only`.
std::string reply_bytes(const PrinterReply& reply, bool keep_open);

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_PRINTER_REPLY_H_
