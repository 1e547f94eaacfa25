// The printer simulator: the printer model behind an HTTP server, listening
// on one address until it is destroyed.
#ifndef VANDREL_SIMULATOR_SIMULATOR_H_
#define VANDREL_SIMULATOR_SIMULATOR_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "http_server.h"
#include "printer_model.h"
#include "usb_storage.h"

namespace vandrel::sim {

struct SimulatorOptions {
  std::string host = "127.0.0.1";  // an address literal or a host name
  std::uint16_t port = 0;          // 0: the kernel picks one
  PrinterSettings printer;
  // A connection silent this long gets 408 and is closed, as on the printer.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(10);
  // Called with one line per request answered, "GET /api/printer 200";
  // empty: nothing is logged.
  std::function<void(const std::string&)> log;
};

class Simulator {
 public:
  // Starts listening; returns the simulator, or a message saying why it
  // cannot listen. `storage` must outlive it.
  static tl::expected<std::unique_ptr<Simulator>, std::string> start(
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
  HeadDecision start(const HttpRequest& head);
  void handle(const HttpRequest& request, ReplyWriter& writer);
  void log(const HttpRequest& request, const HttpReply& reply);

  SimulatorOptions options_;
  PrinterModel model_;
  std::unique_ptr<HttpServer> server_;  // last: stopped before the rest goes
};

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_SIMULATOR_H_
