// The server's hooks for the simulator: the head handler and its request
// scope, and listening on an address that is not a loopback literal.
#include "http_server.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <system_error>
#include <thread>

#include "raw_client.h"

namespace vandrel::sim {
namespace {

using std::chrono::milliseconds;
using testing::RawClient;

constexpr std::string_view kNoRoom =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
    "Content-Length: 20\r\nConnection: close\r\n\r\nToo many connections";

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
      [&events](const ReceivedRequest& request, ReplyWriter& writer) {
        events.add("handled " + request.body);
        writer.write("HTTP/1.1 204 No Content\r\n\r\n");
      },
      [&events](const ReceivedRequest& head) {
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

// Under a body stall time-out, a body is judged by what it brings within each
// span of it: one that drips too little gets the idle reply and releases its
// scope, however long the idle time-out is; one that keeps bringing enough
// goes on for many spans. The margins are wide: the drip sends a byte per
// 100 ms against 40 bytes a span, the steady client 100 bytes per 30 ms.
TEST(HttpServer, GivesUpABodyThatStallsButNotOneThatFlows) {
  Events events;
  HttpServerOptions options;
  options.idle_timeout = std::chrono::minutes(1);
  options.idle_reply = "HTTP/1.1 408 Request Timeout\r\n\r\n";
  options.body_stall_timeout = milliseconds(400);
  options.body_stall_bytes = 40;
  const auto server = start_recording(events, options);
  ASSERT_TRUE(server);

  RawClient drip(server->port());
  drip.send_bytes("PUT /drip HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
  std::atomic<bool> answered{false};
  std::thread dripping([&] {
    for (int k = 0; k < 100 && !answered.load(); ++k) {
      drip.send_bytes("x");
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  const std::string reply = drip.read_until("", milliseconds(20000));
  answered.store(true);
  dripping.join();
  EXPECT_EQ(reply, options.idle_reply);
  EXPECT_EQ(events.wait_for(2),
            (std::vector<std::string>{"head /drip 0", "released"}));

  RawClient steady(server->port());
  steady.send_bytes("PUT /steady HTTP/1.1\r\nContent-Length: 3000\r\n\r\n");
  const auto until = std::chrono::steady_clock::now() + milliseconds(1200);
  for (int k = 0; k < 30; ++k) {
    steady.send_bytes(std::string(100, 's'));
    if (std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(milliseconds(30));
  }
  EXPECT_EQ(steady.read_until("\r\n\r\n"), "HTTP/1.1 204 No Content\r\n\r\n");
  const auto events_now = events.wait_for(5);
  ASSERT_EQ(events_now.size(), 5u);
  EXPECT_EQ(events_now[3], "handled " + std::string(3000, 's'));
}

// Past the cap on open connections, a connection gets 503 at once; once one
// of those open has ended, the next is served again.
TEST(HttpServer, RefusesConnectionsPastItsCap) {
  Events events;
  HttpServerOptions options;
  options.max_connections = 2;
  const auto server = start_recording(events, options);
  ASSERT_TRUE(server);
  const std::string request = "GET /f HTTP/1.1\r\n\r\n";
  const std::string served = "HTTP/1.1 204 No Content\r\n\r\n";
  auto first = std::make_unique<RawClient>(server->port());
  first->send_bytes(request);
  EXPECT_EQ(first->read_until("\r\n\r\n"), served);
  RawClient second(server->port());
  second.send_bytes(request);
  EXPECT_EQ(second.read_until("\r\n\r\n"), served);
  EXPECT_EQ(RawClient(server->port()).read_until(), kNoRoom);
  first.reset();
  std::string reply;
  for (int i = 0; i < 500 && reply != served; ++i) {
    RawClient next(server->port());
    next.send_bytes(request);
    reply = next.read_until("\r\n\r\n");
    if (reply != served) std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(reply, served);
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
  EXPECT_EQ(refused.read_until(), kNoRoom);
  RawClient after(server->port());
  after.send_bytes(request);
  EXPECT_EQ(after.read_until("\r\n\r\n"), "HTTP/1.1 204 No Content\r\n\r\n");
  EXPECT_EQ(starts.load(), 3);
  EXPECT_EQ(server->connection_count(), 3u);
}

// What a head handler keeps of ReceivedRequest::client_gone tells it, from its
// own thread, when the client has gone: false while the client is there,
// true once it has closed its end.
TEST(HttpServer, TellsWhenTheClientOfARequestHasGone) {
  std::mutex mutex;
  std::function<bool()> client_gone;
  Events events;
  auto server = HttpServer::start(
      {}, [](const ReceivedRequest&, ReplyWriter& writer) { writer.close(); },
      [&](const ReceivedRequest& head) {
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
