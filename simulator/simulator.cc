// Simulator: the server hands each request head to the model's begin() and
// each whole request to its answer(), and writes the reply it returns; a reply
// that begin() gives goes out before the body.
#include "simulator.h"

namespace vandrel::sim {

tl::expected<std::unique_ptr<Simulator>, std::string> Simulator::listen(
    SimulatorOptions options, UsbStorage& storage) {
  std::unique_ptr<Simulator> simulator(
      new Simulator(std::move(options), storage));
  const SimulatorOptions& settings = simulator->options_;
  HttpServerOptions server_options;
  server_options.host = settings.host;
  server_options.any_address = true;
  server_options.port = settings.port;
  // No body is kept: an upload's goes to its file as it arrives, and the
  // printer reads no other.
  server_options.keep_body_bytes = 0;
  server_options.lifetime = std::chrono::milliseconds(0);
  server_options.idle_timeout = settings.idle_timeout;
  server_options.body_stall_timeout = settings.stalled_body_timeout;
  server_options.body_stall_bytes = kStalledBodyBytes;
  server_options.max_connections = settings.max_connections;
  // The same for a silent head and a stalled body.
  server_options.idle_reply =
      reply_bytes(PrinterReply::message(408, "Request timeout"),
                  /*keep_open=*/false);

  auto* raw = simulator.get();
  auto server = HttpServer::start(
      std::move(server_options),
      [raw](const ReceivedRequest& request, ReplyWriter& writer) {
        raw->handle(request, writer);
      },
      [raw](const ReceivedRequest& head) { return raw->decide_on_head(head); });
  if (!server) return tl::unexpected(std::move(server.error()));
  simulator->server_ = std::move(*server);
  return simulator;
}

Simulator::Simulator(SimulatorOptions options, UsbStorage& storage)
    : options_(std::move(options)),
      model_(options_.printer, storage, PrinterModel::Clock::now()) {}

Simulator::~Simulator() {
  // The server's threads call into the model, so they end first.
  server_.reset();
}

HeadDecision Simulator::decide_on_head(const ReceivedRequest& head) {
  RequestStart start = model_.begin(head, PrinterModel::Clock::now());
  HeadDecision decision{std::move(start.scope), std::move(start.body), {}};
  if (start.reply_now) {
    decision.reply_now = reply_bytes(*start.reply_now, /*keep_open=*/false);
    log(head, *start.reply_now);
  }
  return decision;
}

void Simulator::handle(const ReceivedRequest& request, ReplyWriter& writer) {
  const PrinterReply reply = model_.answer(request, PrinterModel::Clock::now());
  const bool keep_open = keeps_connection(reply, request);
  // Logged before it is sent, so that the log keeps the order of the replies
  // that a client sees.
  log(request, reply);
  writer.write(reply_bytes(reply, keep_open));
  if (!keep_open) writer.close();
}

void Simulator::log(const ReceivedRequest& request, const PrinterReply& reply) {
  if (options_.log)
    options_.log(request.method + " " + request.target + " " +
                 std::to_string(reply.status));
}

}  // namespace vandrel::sim
