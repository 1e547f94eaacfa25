// The waiting line: two parts, what is awaited and the time left, laid out by
// fit_line.
#include "commands/request_wait.h"

#include "terminal/line_fit.h"

namespace vandrel {

std::string seconds_left_short(std::chrono::milliseconds time_left) {
  // Adding 999 before the integer division rounds up: 29001 ms gives 30000 / 1000 = 30, 29000 ms
  // stays 29, and 0 stays 0.
  const long long seconds = (time_left.count() + 999) / 1000;
  return "(" + std::to_string(seconds) + " s)";
}

std::string seconds_left_text(std::chrono::milliseconds time_left) {
  std::string text = seconds_left_short(time_left);
  // Inserts before the closing parenthesis, so "(29 s)" becomes "(29 s left)".
  text.insert(text.size() - 1, " left");
  return text;
}

std::string wait_line(const HttpProgress& progress, std::size_t columns) {
  using Phase = HttpProgress::Phase;
  LinePart awaited{{}, 2, ""};
  switch (progress.phase) {
    case Phase::kConnecting:
      if (progress.looking_up) {
        awaited.forms = {"looking up " + std::string(progress.host),
                         "looking up"};
      } else {
        awaited.forms = {"connecting to " + std::string(progress.address),
                         "connecting"};
      }
      break;
    case Phase::kSending:
    case Phase::kWaiting:
      awaited.forms = {"waiting for the printer's reply",
                       "waiting for the reply"};
      break;
    // The empty text is the signal on which RequestWait::operator() erases the line.
    case Phase::kReceiving:
    case Phase::kDone:
      return "";
  }
  // The time has rank 1 against 2 for the awaited part and is shortened first: in 40 columns the
  // full address stays and "(1 s left)" becomes "(1 s)".
  const LinePart left{{seconds_left_text(progress.time_left),
                       seconds_left_short(progress.time_left)},
                      1,
                      " "};
  return fit_line({awaited, left}, columns);
}

void RequestWait::operator()(const HttpProgress& progress) {
  const std::string text = wait_line(progress, line_.columns());
  // Tested before the elapsed time, so that a reply erases the line however early it comes;
  // kQuietWait holds back only the showing.
  if (text.empty()) {
    line_.erase();
  } else if (progress.elapsed >= kQuietWait) {
    line_.show(text);
  }
}

}  // namespace vandrel
