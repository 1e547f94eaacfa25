// The progress line of an upload on a terminal: bytes sent of the total, the
// rate and the time left, redrawn in place on standard error and erased when
// the body is sent.
#ifndef VANDREL_COMMANDS_UPLOAD_PROGRESS_H_
#define VANDREL_COMMANDS_UPLOAD_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <string>

namespace vandrel {

// Returns the text of the progress line, e.g. "Uploading 1.5 MiB of 8.0 MiB
// (18%), 250 KiB/s, 0:27 left". `elapsed` is the time since sending began; once
// a few seconds of it show that the rest cannot go out within `limit`, the line
// says so.
std::string progress_text(std::uint64_t sent, std::uint64_t total,
                          std::chrono::duration<double> elapsed,
                          std::chrono::duration<double> limit);

class UploadProgress {
 public:
  // Draws on `fd` only when it is a terminal; otherwise every call does
  // nothing, so that scripts see exactly the streams they would see without it.
  UploadProgress(int fd, std::uint64_t total, std::chrono::seconds limit);
  UploadProgress(const UploadProgress&) = delete;
  UploadProgress& operator=(const UploadProgress&) = delete;
  ~UploadProgress() { finish(); }

  bool active() const { return active_; }

  // Redraws the line for `sent` bytes, at most a few times a second; erases it
  // once everything is sent.
  void update(std::uint64_t sent);

  // Erases the line if one is drawn.
  void finish();

 private:
  void draw(std::string text);

  int fd_;
  bool active_;
  bool drawn_ = false;
  std::uint64_t total_;
  std::chrono::seconds limit_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace vandrel

#endif  // VANDREL_COMMANDS_UPLOAD_PROGRESS_H_
