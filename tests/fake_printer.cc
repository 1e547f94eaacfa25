// FakePrinter: records each request, then looks up its script by method and
// path and plays the reply; all shared state sits behind one mutex, which is
// never held while a reply is played.
#include "fake_printer.h"

#include <stdexcept>

namespace vandrel::testing {

// The server's threads may call both handlers before `server_` is assigned below, so the handlers
// touch only members guarded by `mutex_`, and `default_reply_` is set before the server starts.
FakePrinter::FakePrinter(HttpServerOptions options)
    : default_reply_(Reply::text(404, "not found\n")) {
  auto server = HttpServer::start(
      std::move(options),
      [this](const ReceivedRequest& request, ReplyWriter& writer) {
        handle(request, writer);
      },
      [this](const ReceivedRequest& head) {
        // The head script is copied under the lock and called after it, so it may call requests()
        // or on_head() without locking `mutex_` twice on one thread.
        HeadScript script;
        {
          const std::lock_guard lock(mutex_);
          script = head_script_;
        }
        if (script) script(head);
        return sim::HeadDecision{};
      });
  if (!server) throw std::runtime_error("fake printer: " + server.error());
  server_ = std::move(*server);
}

FakePrinter::~FakePrinter() {
  // The server's threads call back into this object, so they end first.
  server_.reset();
}

std::string FakePrinter::url(std::string_view path) const {
  return "http://" + address() + std::string(path);
}

void FakePrinter::on(std::string method, std::string path, Reply reply) {
  on(std::move(method), std::move(path), std::vector<Reply>{std::move(reply)});
}

void FakePrinter::on(std::string method, std::string path,
                     std::vector<Reply> replies) {
  const std::lock_guard lock(mutex_);
  // Replacing the whole entry also sets `next` back to 0, so a path scripted again starts at its
  // first reply.
  scripts_[{std::move(method), std::move(path)}] = {std::move(replies), 0, {}};
}

void FakePrinter::on(std::string method, std::string path, ReplyScript script) {
  const std::lock_guard lock(mutex_);
  scripts_[{std::move(method), std::move(path)}] = {{}, 0, std::move(script)};
}

void FakePrinter::set_default_reply(Reply reply) {
  const std::lock_guard lock(mutex_);
  default_reply_ = std::move(reply);
}

void FakePrinter::on_head(HeadScript script) {
  const std::lock_guard lock(mutex_);
  head_script_ = std::move(script);
}

std::vector<ReceivedRequest> FakePrinter::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

bool FakePrinter::wait_for_requests(std::size_t count,
                                    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is tested before the first wait, so requests that have already arrived count and
  // a `count` of 0 returns true at once.
  return recorded_.wait_for(lock, timeout,
                            [&] { return requests_.size() >= count; });
}

void FakePrinter::handle(const ReceivedRequest& request, ReplyWriter& writer) {
  {
    const std::lock_guard lock(mutex_);
    // Recording comes before the reply is chosen, so a computed reply that calls requests() finds
    // its own request there.
    requests_.push_back(request);
  }
  recorded_.notify_all();
  play_reply(reply_for(request), request, writer);
}

Reply FakePrinter::reply_for(const ReceivedRequest& request) {
  ReplyScript compute;
  {
    const std::lock_guard lock(mutex_);
    auto found = scripts_.find({request.method, request.path});
    // A path match under "*" beats a method match on any path: with scripts for ("*", "/a") and
    // ("GET", "*"), GET /a gets the first.
    if (found == scripts_.end()) found = scripts_.find({"*", request.path});
    if (found == scripts_.end()) found = scripts_.find({request.method, "*"});
    if (found == scripts_.end()) return default_reply_;
    Script& script = found->second;
    if (!script.compute) {
      if (script.replies.empty()) return default_reply_;
      // With two replies, `next` runs 0, 1, 2 and `turn` 0, 1, 1. The empty check above keeps
      // size() - 1 from wrapping around.
      const std::size_t turn = std::min(script.next, script.replies.size() - 1);
      ++script.next;
      // The reply is copied while the lock is held, since a later on() may replace the entry that
      // `script` refers to.
      return script.replies[turn];
    }
    compute = script.compute;
  }
  // The script runs outside the lock, so that it may look at requests().
  return compute(request);
}

std::vector<std::string> header_lines(const ReceivedRequest& request) {
  std::vector<std::string> lines;
  for (const auto& header : request.headers)
    lines.push_back(header.name + ": " + header.value);
  return lines;
}

}  // namespace vandrel::testing
