// The waiting line: two parts, what is awaited and the time left, laid out by
// fit_line.
#include "commands/request_wait.h"

#include "base/shown_units.h"
#include "terminal/line_fit.h"

namespace vandrel {

std::vector<std::string> looking_up_forms(std::string_view host) {
  // The second form drops the host, whose length nothing here bounds.
  return {"looking up " + std::string(host), "looking up"};
}

std::vector<std::string> connecting_forms(std::string_view address) {
  return {"connecting to " + std::string(address), "connecting"};
}

std::vector<std::string> awaiting_reply_forms() {
  return {"waiting for the printer's reply", "waiting for the reply"};
}

std::string wait_line(const HttpProgress& progress, std::size_t columns) {
  using Phase = HttpProgress::Phase;
  LinePart awaited{{}, 2, ""};
  switch (progress.phase) {
    case Phase::kConnecting:
      // The connecting phase covers both the lookup and the connection, so the flag picks which
      // one is named.
      awaited.forms = progress.looking_up ? looking_up_forms(progress.host)
                                          : connecting_forms(progress.address);
      break;
    case Phase::kSending:
    case Phase::kWaiting:
      // A request still being sent already reads as waiting for the reply.
      awaited.forms = awaiting_reply_forms();
      break;
    case Phase::kReceiving:
    case Phase::kDone:
      // Returns before the time left is added, since operator() takes only an empty text as the
      // sign to erase.
      return "";
  }
  const LinePart left{{seconds_left_text(progress.time_left),
                       seconds_left_short(progress.time_left)},
                      1,
                      " "};
  return fit_line({awaited, left}, columns);
}

void RequestWait::operator()(const HttpProgress& progress) {
  const std::string text = wait_line(progress, line_.columns());
  if (text.empty()) {
    // Tested before the elapsed time, so a request that ends at 300 ms also erases.
    line_.erase();
  } else if (progress.elapsed >= kQuietWait) {
    // At 999 ms the line is left untouched; at 1000 ms it is shown.
    line_.show(text);
  }
}

}  // namespace vandrel
