// The printer simulator: the printer model behind an HTTP server, listening
// on one address until it is destroyed.
#ifndef VANDREL_SIMULATOR_SIMULATOR_H_
#define VANDREL_SIMULATOR_SIMULATOR_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "http_server.h"
#include "printer_model.h"
#include "usb_storage.h"

namespace vandrel::sim {

// A connection that comes while this many are open gets 503 and is closed, so
// that slow or idle clients cannot make the simulator start a thread each.
inline constexpr std::size_t kMaxConnections = 64;
// An upload body that brings fewer than kStalledBodyBytes within
// kStalledBodyTimeout, silent or dripping, gets 408 and frees the upload slot,
// as the printer gives up a stalled upload.
inline constexpr std::chrono::seconds kStalledBodyTimeout{30};
inline constexpr std::size_t kStalledBodyBytes = 1024;

struct SimulatorOptions {
  std::string host = "127.0.0.1";  // an address literal or a host name
  std::uint16_t port = 0;          // 0: the kernel picks one
  PrinterSettings printer;
  // A connection silent this long before a request or within its head gets
  // 408 and is closed, as on the printer.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(10);
  // kStalledBodyTimeout, shorter in tests that are not about its length.
  std::chrono::milliseconds stalled_body_timeout = kStalledBodyTimeout;
  std::size_t max_connections = kMaxConnections;
  // Called with one line per request answered, "GET /api/printer 200";
  // empty: nothing is logged.
  std::function<void(const std::string&)> log;
};

class Simulator {
 public:
  // Listens on the address of `options` and serves it from then on; returns
  // the simulator, or a message saying why it cannot listen. `storage` must
  // outlive it.
  static tl::expected<std::unique_ptr<Simulator>, std::string> listen(
      SimulatorOptions options, UsbStorage& storage);
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
  // Stops listening and ends every connection, bounded in time.
  ~Simulator();

  // "HOST:PORT" ("[HOST]:PORT" for IPv6), as it goes into an http URL.
  std::string address() const { return server_->address(); }
  std::uint16_t port() const { return server_->port(); }

 private:
  Simulator(SimulatorOptions options, UsbStorage& storage);
  // What the model makes of a request whose head has arrived: where its
  // body goes, or the reply that goes out before it.
  HeadDecision decide_on_head(const ReceivedRequest& head);
  void handle(const ReceivedRequest& request, ReplyWriter& writer);
  void log(const ReceivedRequest& request, const PrinterReply& reply);

  SimulatorOptions options_;
  PrinterModel model_;
  std::unique_ptr<HttpServer> server_;  // last: stopped before the rest goes
};

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_SIMULATOR_H_
