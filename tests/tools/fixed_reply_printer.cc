// fixed_reply_printer STATUS CONTENT_TYPE BODY: a printer on 127.0.0.1, on a
// port the kernel picks, that answers every request with STATUS, a
// Content-Type of CONTENT_TYPE and BODY, and closes the connection. It writes
// "listening on 127.0.0.1:PORT" to standard output, and stops on SIGINT or
// SIGTERM, or by itself after a minute, so that a script's test cannot leave
// it behind.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "http_server.h"
#include "printer_reply.h"

namespace {

constexpr int kLifetimeSeconds = 60;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: fixed_reply_printer STATUS CONTENT_TYPE BODY\n", stderr);
    return 2;
  }
  vandrel::sim::PrinterReply reply;
  reply.status = std::atoi(argv[1]);
  reply.content_type = argv[2];
  reply.body = argv[3];
  reply.close = true;
  const std::string bytes = vandrel::sim::reply_bytes(reply, false);

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  vandrel::sim::HttpServerOptions options;
  options.lifetime = std::chrono::seconds(kLifetimeSeconds);
  auto server = vandrel::sim::HttpServer::start(
      options, [&bytes](const vandrel::sim::ReceivedRequest&,
                        vandrel::sim::ReplyWriter& writer) {
        writer.write(bytes);
        writer.close();
      });
  if (!server) {
    std::fprintf(stderr, "fixed_reply_printer: %s\n", server.error().c_str());
    return 1;
  }
  std::printf("listening on %s\n", (*server)->address().c_str());
  std::fflush(stdout);
  const timespec lifetime = {kLifetimeSeconds, 0};
  sigtimedwait(&stop_signals, nullptr, &lifetime);
  return 0;
}
