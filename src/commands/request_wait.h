// The waiting line of a request on a terminal: what the request waits for
// (the name's lookup, the connection, or the printer's reply) and the seconds
// left of its bound, once it has waited about a second; erased when the reply
// comes.
#ifndef VANDREL_COMMANDS_REQUEST_WAIT_H_
#define VANDREL_COMMANDS_REQUEST_WAIT_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "terminal/status_line.h"

namespace vandrel {

// A request shows no line before it has run this long.
inline constexpr std::chrono::milliseconds kQuietWait{1000};

// What a request waits for, in the words of the waiting line and of the
// upload's progress line, the widest form first: "looking up printer.lan",
// "connecting to 192.168.1.20:80", "waiting for the printer's reply".
std::vector<std::string> looking_up_forms(std::string_view host);
std::vector<std::string> connecting_forms(std::string_view address);
std::vector<std::string> awaiting_reply_forms();

// Returns the waiting line for `progress` in `columns`, e.g. "looking up
// printer.lan (29 s left)", "connecting to 192.168.1.20:80 (29 s left)" or
// "waiting for the printer's reply (12 s left)"; empty once the reply head
// has come or the request is over.
std::string wait_line(const HttpProgress& progress, std::size_t columns);

// An observer for requests that shows wait_line() on `line` after kQuietWait
// and erases it when the reply comes or the request ends.
class RequestWait {
 public:
  explicit RequestWait(StatusLine& line) : line_(line) {}
  void operator()(const HttpProgress& progress);

 private:
  StatusLine& line_;
};

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_REQUEST_WAIT_H_
