// LineOutput: complete lines go out with one write(2) each.
#include "base/line_output.h"

#include <unistd.h>

#include <cerrno>

#include "base/escape.h"

namespace vandrel {

void LineOutput::write(std::string_view text) {
  const auto last_newline = text.rfind('\n');
  if (last_newline == std::string_view::npos) {
    pending_.append(text);
    return;
  }
  if (pending_.empty()) {
    write_out(text.substr(0, last_newline + 1));
  } else {
    pending_.append(text.substr(0, last_newline + 1));
    write_out(pending_);
    pending_.clear();
  }
  pending_.append(text.substr(last_newline + 1));
}

void LineOutput::write_line(std::string_view text) {
  // A short line goes out in one write; a long one is written from where it
  // lies, then its line feed.
  // Escaped, it goes out as one line too, so that no character is split
  // between two writes.
  constexpr std::size_t kCopyBelow = 64 * 1024;
  if (text.size() < kCopyBelow || escaped_) {
    write(std::string(text) + "\n");
    return;
  }
  flush();
  write_out(text);
  write_out("\n");
}

void LineOutput::flush() {
  if (pending_.empty()) return;
  write_out(pending_);
  pending_.clear();
}

void LineOutput::write_out(std::string_view bytes) {
  if (error_ != 0) return;
  error_ = escaped_ ? write_all(fd_, escape_controls(bytes, LineBreaks::kKept))
                    : write_all(fd_, bytes);
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace vandrel
