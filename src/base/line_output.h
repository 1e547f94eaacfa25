// Standard output written line by line: every completed line is handed to the
// operating system at once, so that all that was printed before a failure
// precedes its report.
#ifndef VANDREL_BASE_LINE_OUTPUT_H_
#define VANDREL_BASE_LINE_OUTPUT_H_

#include <string>
#include <string_view>

namespace vandrel {

// Writes all of `bytes` to `fd`, retrying after signals. Returns 0, or the
// errno of the write that failed.
int write_all(int fd, std::string_view bytes);

class LineOutput {
 public:
  // With `escaped`, for a person at a terminal, every control character but
  // the line feed and the tab (and whatever escape_controls escapes) goes out
  // escaped, so that the printer's text cannot act on the terminal; without
  // it the bytes go out as they are.
  explicit LineOutput(int fd, bool escaped = false)
      : fd_(fd), escaped_(escaped) {}
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;
  // Writes out a last line that has no line feed.
  ~LineOutput() { flush(); }

  // Appends `text`; every line that it completes goes to the file descriptor at
  // once.
  void write(std::string_view text);

  // Writes `text` and a line feed, without copying `text` (a printer's reply
  // may be tens of megabytes) unless it is escaped.
  void write_line(std::string_view text);

  // Writes out what is pending, complete line or not.
  void flush();

  // False once a write has failed (a closed pipe, a full disk); later writes
  // are dropped.
  bool ok() const { return error_ == 0; }
  // The errno of the first failed write, or 0.
  int error() const { return error_; }

 private:
  void write_out(std::string_view bytes);

  int fd_;
  bool escaped_;
  int error_ = 0;
  std::string pending_;
};

}  // namespace vandrel

#endif  // VANDREL_BASE_LINE_OUTPUT_H_
