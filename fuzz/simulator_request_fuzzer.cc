// libFuzzer target for the simulator's request path: any bytes a client may
// send are read as requests off a socket and answered by the printer model,
// which must give every request a reply with a valid status, and never
// crash.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "printer_model.h"
#include "printer_reply.h"
#include "received_request.h"
#include "usb_storage.h"

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;  // fits the socket's buffer

// Removed with its files when the fuzzer exits.
vandrel::sim::UsbStorage& storage() {
  static vandrel::sim::UsbStorage storage =
      std::move(*vandrel::sim::UsbStorage::temporary());
  return storage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size > kMaxInput) return 0;
  int sockets[2], stop[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sockets) != 0 ||
      pipe(stop) != 0)
    std::abort();
  if (size > 0 &&
      send(sockets[0], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
    std::abort();
  shutdown(sockets[0], SHUT_WR);

  vandrel::sim::PrinterSettings settings;
  settings.api_key = "key";
  vandrel::sim::PrinterModel model(settings, storage(),
                                   vandrel::sim::PrinterModel::Clock::now());
  vandrel::sim::RequestReader reader(sockets[1], stop[0], {});
  for (std::size_t index = 0;; ++index) {
    vandrel::sim::ReceivedRequest request;
    request.index_on_connection = index;
    vandrel::sim::RequestStart start;
    const auto end = reader.read(request, [&](const auto& head) {
      start = model.begin(head, vandrel::sim::PrinterModel::Clock::now());
      return start.body;
    });
    if (end != vandrel::sim::ReadEnd::kRequest) break;
    const auto reply =
        start.reply_now
            ? *start.reply_now
            : model.answer(request, vandrel::sim::PrinterModel::Clock::now());
    if (reply.status < 200 || reply.status > 599 ||
        vandrel::sim::reason_phrase(reply.status).empty())
      std::abort();
    const bool keep_open = vandrel::sim::keeps_connection(reply, request);
    if (vandrel::sim::reply_bytes(reply, keep_open).empty()) std::abort();
    if (!keep_open) break;
  }
  for (const int fd : {sockets[0], sockets[1], stop[0], stop[1]}) close(fd);
  return 0;
}
