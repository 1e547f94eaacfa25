// RequestReader: lines end in LF, with or without CR before it; a request that
// breaks the HTTP/1.1 message syntax is refused rather than guessed at.
#include "received_request.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/ascii.h"
#include "fnv1a.h"

namespace vandrel::sim {
namespace {

using Clock = std::chrono::steady_clock;

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The comma-separated elements of a header value, trimmed; empty ones
// dropped.
std::vector<std::string_view> list_elements(std::string_view value) {
  std::vector<std::string_view> elements;
  while (!value.empty()) {
    const auto comma = value.find(',');
    const auto element = trim(value.substr(0, comma));
    if (!element.empty()) elements.push_back(element);
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return elements;
}

// The path of a request target: origin form "/a?b" gives "/a", absolute form
// "http://host:port/a?b" gives "/a" ("/" when it has no path), and the
// asterisk and authority forms give "".
std::string target_path(std::string_view target) {
  if (target.empty() || target == "*") return "";
  if (target.front() != '/') {
    const auto scheme_end = target.find("://");
    if (scheme_end == std::string_view::npos) return "";
    target.remove_prefix(scheme_end + 3);
    const auto path_start = target.find_first_of("/?#");
    if (path_start == std::string_view::npos || target[path_start] != '/')
      return "/";
    target.remove_prefix(path_start);
  }
  return std::string(target.substr(0, target.find_first_of("?#")));
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(
    std::string_view name) const {
  for (const auto& h : headers)
    if (equals_ignoring_ascii_case(h.name, name)) return h.value;
  return std::nullopt;
}

std::vector<std::string> ReceivedRequest::header_values(
    std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& h : headers)
    if (equals_ignoring_ascii_case(h.name, name)) values.push_back(h.value);
  return values;
}

bool ReceivedRequest::wants_close() const {
  bool asks_close = false, asks_keep_alive = false;
  for (const auto& value : header_values("Connection")) {
    for (const auto option : list_elements(value)) {
      asks_close = asks_close || equals_ignoring_ascii_case(option, "close");
      asks_keep_alive =
          asks_keep_alive || equals_ignoring_ascii_case(option, "keep-alive");
    }
  }
  return asks_close || (version == "HTTP/1.0" && !asks_keep_alive);
}

// Accumulates a request body: its size and digest whole, and its bytes up to
// a limit or all of them into the head callback's consumer.
class RequestReader::BodySink {
 public:
  BodySink(ReceivedRequest& request, std::size_t keep_bytes,
           BodyConsumer consumer)
      : request_(request),
        keep_bytes_(keep_bytes),
        consumer_(std::move(consumer)) {}
  // However reading ends, the request gets the digest of what arrived.
  ~BodySink() { request_.body_digest = hash_.hex(); }
  void add(std::string_view bytes) {
    if (bytes.empty()) return;
    hash_.update(bytes);
    request_.body_size += bytes.size();
    if (consumer_) {
      consumer_(bytes);
    } else if (request_.body.size() < keep_bytes_) {
      request_.body.append(bytes.substr(0, keep_bytes_ - request_.body.size()));
    }
  }

 private:
  ReceivedRequest& request_;
  std::size_t keep_bytes_;
  BodyConsumer consumer_;
  Fnv1a64 hash_;
};

ReadEnd RequestReader::read(ReceivedRequest& request,
                            const HeadCallback& on_head) {
  // Empty lines before a request line are skipped, as HTTP/1.1 asks of a
  // server.
  std::string line;
  started_ = false;
  do {
    if (const auto end = read_line(line, /*at_start=*/true)) return *end;
  } while (line.empty());
  request.started = started_at_;
  request.request_line = line;
  const auto first_space = line.find(' ');
  const auto last_space = line.rfind(' ');
  if (first_space == std::string::npos || first_space == last_space)
    return ReadEnd::kBad;
  request.method = line.substr(0, first_space);
  request.target = line.substr(first_space + 1, last_space - first_space - 1);
  request.version = line.substr(last_space + 1);
  if (!is_http_token(request.method) || request.target.empty() ||
      request.target.find(' ') != std::string::npos ||
      request.version.size() != 8 ||
      request.version.compare(0, 7, "HTTP/1.") != 0 ||
      !is_ascii_digit(request.version[7])) {
    return ReadEnd::kBad;
  }
  request.path = target_path(request.target);

  std::size_t head_bytes = line.size();
  for (;;) {
    if (const auto end = read_line(line, false)) return *end;
    if (line.empty()) break;
    head_bytes += line.size();
    if (head_bytes > limits_.max_head_bytes) return ReadEnd::kTooLarge;
    // A line that begins with white space continues the one before
    // (obsolete folding); HTTP/1.1 lets a server refuse it, and its name
    // fails the token check here.
    const auto colon = line.find(':');
    if (colon == std::string::npos || !is_http_token(line.substr(0, colon)))
      return ReadEnd::kBad;
    request.headers.push_back(
        {line.substr(0, colon),
         std::string(trim(std::string_view(line).substr(colon + 1)))});
  }
  return read_body(request, on_head ? on_head(request) : BodyConsumer());
}

ReadEnd RequestReader::read_body(ReceivedRequest& request,
                                 BodyConsumer consumer) {
  BodySink sink(request, limits_.keep_body_bytes, std::move(consumer));
  // The stall watch covers this body alone; the next head is bounded by the
  // idle time-out again.
  struct StallWatch {
    RequestReader& reader;
    ~StallWatch() { reader.watch_stall_ = false; }
  } watch{*this};
  watch_stall_ = limits_.stall_timeout.count() > 0;
  span_end_ = Clock::now() + limits_.stall_timeout;
  span_bytes_ = 0;
  const auto codings = request.header_values("Transfer-Encoding");
  if (!codings.empty()) {
    const auto elements = list_elements(codings.back());
    if (elements.empty() ||
        !equals_ignoring_ascii_case(elements.back(), "chunked"))
      return ReadEnd::kBad;
    request.chunked = true;
    return read_chunks(request, sink);
  }
  std::optional<std::uint64_t> length;
  for (const auto& value : request.header_values("Content-Length")) {
    for (const auto element : list_elements(value)) {
      std::uint64_t parsed = 0;
      if (element.size() > 18 ||
          !std::all_of(element.begin(), element.end(), is_ascii_digit)) {
        return ReadEnd::kBad;
      }
      for (const char digit : element)
        parsed = parsed * 10 + static_cast<std::uint64_t>(digit - '0');
      if (length && *length != parsed) return ReadEnd::kBad;
      length = parsed;
    }
  }
  return read_exactly(request, length.value_or(0), sink);
}

ReadEnd RequestReader::read_chunks(ReceivedRequest& request, BodySink& sink) {
  std::string line;
  for (;;) {
    if (const auto end = read_line(line, false))
      return truncated(request, *end);
    const auto size_text =
        trim(std::string_view(line).substr(0, line.find(';')));
    std::uint64_t size = 0;
    if (size_text.empty() || size_text.size() > 15) return ReadEnd::kBad;
    for (const char digit : size_text) {
      const int value = hex_digit_value(digit);
      if (value < 0) return ReadEnd::kBad;
      size = size * 16 + static_cast<std::uint64_t>(value);
    }
    if (size == 0) break;
    if (const auto end = read_exactly(request, size, sink);
        end != ReadEnd::kRequest || !request.complete)
      return end;
    if (const auto end = read_line(line, false))
      return truncated(request, *end);
    if (!line.empty()) return ReadEnd::kBad;
  }
  // The trailer section: read and dropped.
  do {
    if (const auto end = read_line(line, false))
      return truncated(request, *end);
  } while (!line.empty());
  request.received = Clock::now();
  return ReadEnd::kRequest;
}

// Moves `size` bytes of body into `sink`. A client that closes first leaves
// the request incomplete.
ReadEnd RequestReader::read_exactly(ReceivedRequest& request,
                                    std::uint64_t size, BodySink& sink) {
  for (;;) {
    const auto take = static_cast<std::size_t>(
        std::min<std::uint64_t>(size, buffer_.size() - start_));
    sink.add(std::string_view(buffer_).substr(start_, take));
    start_ += take;
    size -= take;
    if (size == 0) break;
    if (const auto end = fill()) return truncated(request, *end);
  }
  request.received = Clock::now();
  return ReadEnd::kRequest;
}

// A request whose body the client cut short still goes to the handler.
ReadEnd RequestReader::truncated(ReceivedRequest& request, ReadEnd end) {
  if (end != ReadEnd::kClosed) return end;
  request.complete = false;
  request.received = Clock::now();
  return ReadEnd::kRequest;
}

// Reads one line ending in LF and drops the LF and a CR before it; returns
// nullopt when there is a line. `at_start` marks the first line of a request,
// when a closed connection is no fault and the arrival time is taken.
std::optional<ReadEnd> RequestReader::read_line(std::string& line,
                                                bool at_start) {
  for (;;) {
    if (at_start && start_ < buffer_.size() && !started_) {
      started_ = true;
      started_at_ = Clock::now();
    }
    const auto lf = buffer_.find('\n', start_);
    if (lf != std::string::npos) {
      const auto end = lf > start_ && buffer_[lf - 1] == '\r' ? lf - 1 : lf;
      line.assign(buffer_, start_, end - start_);
      start_ = lf + 1;
      return std::nullopt;
    }
    if (buffer_.size() - start_ > limits_.max_head_bytes)
      return ReadEnd::kTooLarge;
    if (const auto end = fill()) return end;
  }
}

// Reads more bytes into the buffer; returns nullopt when some arrived.
std::optional<ReadEnd> RequestReader::fill() {
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (std::size_t{1} << 16)) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  for (;;) {
    const auto wait = wait_time();
    if (const auto* end = std::get_if<ReadEnd>(&wait)) return *end;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, std::get<int>(wait));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[1].revents != 0) return ReadEnd::kStopping;
    // The end of a span is judged by wait_time().
    if (ready == 0 && watch_stall_) continue;
    if (ready == 0) return ReadEnd::kIdle;
    char chunk[64 * 1024];
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return ReadEnd::kClosed;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    span_bytes_ += static_cast<std::size_t>(got);
    return std::nullopt;
  }
}

std::variant<int, ReadEnd> RequestReader::wait_time() {
  if (!watch_stall_) {
    return limits_.idle_timeout.count() > 0
               ? static_cast<int>(limits_.idle_timeout.count())
               : -1;
  }
  const auto now = Clock::now();
  if (now >= span_end_) {
    if (span_bytes_ < limits_.stall_bytes) return ReadEnd::kStalled;
    span_end_ = now + limits_.stall_timeout;
    span_bytes_ = 0;
  }
  return static_cast<int>(
      std::chrono::ceil<std::chrono::milliseconds>(span_end_ - now).count());
}

}  // namespace vandrel::sim
