// The server's hooks for the simulator: the head handler and its request
// scope, and listening on an address that is not a loopback literal.
#include "http_server.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <system_error>

#include "raw_client.h"

namespace vandrel::sim {
namespace {

using std::chrono::milliseconds;
using testing::RawClient;

// The order in which the server called the hooks of one test, as words.
class Events {
 public:
  void add(std::string event) {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    added_.notify_all();
  }
  // Waits until there are `count` events, for at most five seconds.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    added_.wait_for(lock, std::chrono::seconds(5),
                    [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> events_;
};

std::unique_ptr<HttpServer> start_recording(Events& events,
                                            HttpServerOptions options = {}) {
  auto server = HttpServer::start(
      std::move(options),
      [&events](const HttpRequest& request, ReplyWriter& writer) {
        events.add("handled " + request.body);
        writer.write("HTTP/1.1 204 No Content\r\n\r\n");
      },
      [&events](const HttpRequest& head) {
        events.add("head " + head.path + " " + std::to_string(head.body_size));
        HeadDecision decision;
        decision.scope = std::shared_ptr<void>(
            nullptr, [&events](void*) { events.add("released"); });
        return decision;
      });
  EXPECT_TRUE(server) << server.error();
  return server ? std::move(*server) : nullptr;
}

TEST(HttpServer, CallsTheHeadHandlerBeforeTheBodyArrives) {
  Events events;
  const auto server = start_recording(events);
  ASSERT_TRUE(server);
  RawClient client(server->port());
  client.send_bytes("PUT /f HTTP/1.1\r\nContent-Length: 5\r\n\r\n");
  EXPECT_EQ(events.wait_for(1), std::vector<std::string>{"head /f 0"});
  client.send_bytes("hello");
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 204 No Content\r\n\r\n");
  EXPECT_EQ(events.wait_for(3), (std::vector<std::string>{
                                    "head /f 0", "handled hello", "released"}));
}

TEST(HttpServer, ReleasesTheRequestScopeOfARequestGivenUp) {
  Events events;
  HttpServerOptions options;
  options.idle_timeout = milliseconds(50);
  options.idle_reply = "HTTP/1.1 408 Request Timeout\r\n\r\n";
  const auto server = start_recording(events, options);
  ASSERT_TRUE(server);
  RawClient client(server->port());
  client.send_bytes("PUT /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nhe");
  EXPECT_EQ(client.read_until(), options.idle_reply);
  EXPECT_EQ(events.wait_for(2),
            (std::vector<std::string>{"head /f 0", "released"}));
}

// A connection whose thread cannot start, as under a process limit, gets 503
// and is closed; the server goes on serving the connections after it.
TEST(HttpServer, RefusesAConnectionWhoseThreadCannotStart) {
  Events events;
  HttpServerOptions options;
  std::atomic<int> starts{0};
  options.start_thread = [&starts](std::function<void()> body) {
    if (starts.fetch_add(1) == 1) {
      throw std::system_error(
          std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
  const auto server = start_recording(events, options);
  ASSERT_TRUE(server);
  const std::string request = "GET /f HTTP/1.1\r\n\r\n";
  RawClient before(server->port());
  before.send_bytes(request);
  EXPECT_EQ(before.read_until("\r\n\r\n"), "HTTP/1.1 204 No Content\r\n\r\n");
  RawClient refused(server->port());
  EXPECT_EQ(refused.read_until(),
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n");
  RawClient after(server->port());
  after.send_bytes(request);
  EXPECT_EQ(after.read_until("\r\n\r\n"), "HTTP/1.1 204 No Content\r\n\r\n");
  EXPECT_EQ(starts.load(), 3);
  EXPECT_EQ(server->connection_count(), 3u);
}

// What a head handler keeps of HttpRequest::client_gone tells it, from its
// own thread, when the client has gone: false while the client is there,
// true once it has closed its end.
TEST(HttpServer, TellsWhenTheClientOfARequestHasGone) {
  std::mutex mutex;
  std::function<bool()> client_gone;
  Events events;
  auto server = HttpServer::start(
      {}, [](const HttpRequest&, ReplyWriter& writer) { writer.close(); },
      [&](const HttpRequest& head) {
        {
          const std::lock_guard lock(mutex);
          client_gone = head.client_gone;
        }
        events.add("head");
        return HeadDecision{};
      });
  ASSERT_TRUE(server) << server.error();
  const auto gone = [&] {
    const std::lock_guard lock(mutex);
    return client_gone();
  };
  RawClient client((*server)->port());
  client.send_bytes("PUT /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nhe");
  ASSERT_EQ(events.wait_for(1).size(), 1u);
  EXPECT_FALSE(gone());
  client.shutdown_writes();
  // The reply to the request cut short closes the connection; from then on
  // the answer stays true.
  EXPECT_EQ(client.read_until(), "");
  EXPECT_TRUE(gone());
}

TEST(HttpServer, ListensOnAnyAddressWhenAllowed) {
  Events events;
  for (const char* host : {"127.0.0.2", "localhost"}) {
    // A bare system (a fresh chroot) may have no /etc/hosts to name localhost.
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, nullptr, &found) != 0) continue;
    freeaddrinfo(found);
    HttpServerOptions options;
    options.host = host;
    options.any_address = true;
    const auto server = start_recording(events, options);
    ASSERT_TRUE(server) << host;
    EXPECT_EQ(server->address(), host + (":" + std::to_string(server->port())));
    // "localhost" may resolve to either loopback address first.
    RawClient v4(server->port(),
                 host == std::string("localhost") ? "127.0.0.1" : host);
    RawClient v6(server->port(), "::1");
    EXPECT_TRUE(v4.connected() || v6.connected()) << host;
  }
}

}  // namespace
}  // namespace vandrel::sim
