// The simulated printer itself, apart from the HTTP plumbing: its state
// ("Operational" or "Printing"), its heaters, the files on its USB storage,
// and how it answers each request of its API, authentication included. Every
// decision of the simulator about a request is made here.
#ifndef VANDREL_SIMULATOR_PRINTER_MODEL_H_
#define VANDREL_SIMULATOR_PRINTER_MODEL_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "heater.h"
#include "printer_reply.h"
#include "received_request.h"
#include "usb_storage.h"

namespace vandrel::sim {

struct PrinterSettings {
  std::string api_key;  // what "X-Api-Key" must hold
  // How long a print runs before the printer is "Operational" again.
  std::chrono::milliseconds print_duration = std::chrono::minutes(10);
  // The largest upload the printer takes; larger ones get 413.
  std::size_t max_upload_bytes = std::size_t{256} << 20;
};

// What the printer makes of a request's head, before its body arrives.
struct RequestStart {
  // Held until the request has been answered or given up: an upload's hold
  // on the printer's one upload slot.
  std::shared_ptr<void> scope;
  // Takes the body of the upload that got the slot, as it arrives, into its
  // file; empty for every other request.
  BodyConsumer body;
  // The reply when the head decides it, to be sent at once: an upload that
  // comes while another one runs.
  std::optional<PrinterReply> reply_now;
};

// Request targets longer than this get 414, as on the printer.
inline constexpr std::size_t kMaxTargetLength = 168;

class PrinterModel {
 public:
  using Clock = std::chrono::steady_clock;

  // An operational printer at room temperature at `now`, storing its files
  // in `storage`, which must outlive it.
  PrinterModel(PrinterSettings settings, UsbStorage& storage,
               Clock::time_point now);
  PrinterModel(const PrinterModel&) = delete;
  PrinterModel& operator=(const PrinterModel&) = delete;

  // Called when the head of a request has arrived, before its body. An
  // upload whose head passes every check takes the printer's one upload slot
  // when it is free, and keeps it until answer() has decided its reply or
  // the returned scope is released; its body goes to the returned consumer,
  // which writes it to the storage as it arrives. While the slot is taken,
  // such an upload gets its refusal at once, unless the client of the upload
  // that holds it has gone (ReceivedRequest::client_gone): that upload can no
  // longer finish, and this one waits until it has been given up. Every
  // other request gets an empty start. `now` is when the head arrived: a
  // print whose time is over by then no longer holds its file. Thread-safe.
  RequestStart begin(const ReceivedRequest& head, Clock::time_point now);

  // Returns the reply to `request`, received whole (or cut short) at `now`,
  // and carries out what it asks: stores a file, starts a print. An upload
  // is taken only when begin() gave it the upload slot, and its bytes are
  // those that begin()'s consumer took; the slot is free again when this
  // returns, before the reply is sent, so that a client can send its next
  // upload as soon as it has the reply. Thread-safe.
  PrinterReply answer(const ReceivedRequest& request, Clock::time_point now);

 private:
  using RequestId = std::pair<std::size_t, std::size_t>;
  // The upload that holds the slot, and the file its body goes to.
  struct Upload {
    RequestId request;
    PartFile file;
    std::function<bool()> client_gone;  // empty: the client never goes
  };

  PrinterReply route(const ReceivedRequest& request, Clock::time_point now,
                     std::unique_lock<std::mutex>& lock);
  std::optional<PrinterReply> check_auth(const ReceivedRequest& request);
  std::optional<PrinterReply> check_upload_head(const ReceivedRequest& request,
                                                const std::string& name) const;
  PrinterReply upload(const ReceivedRequest& request, const std::string& name,
                      Clock::time_point now,
                      std::unique_lock<std::mutex>& lock);
  PrinterReply start_print(const std::string& name, Clock::time_point now);
  // GET and HEAD of a file: its record, and whether it is being printed.
  PrinterReply describe_file(const std::string& name) const;
  PrinterReply delete_file(const std::string& name);
  PrinterReply status_json(Clock::time_point now) const;
  // Ends a print whose time is over.
  void refresh(Clock::time_point now);
  void begin_print(const std::string& name, Clock::time_point now);
  // Frees the upload slot when the upload `request` holds it, with the mutex
  // held; its part file goes unless it was stored.
  void release_slot(RequestId request);

  const PrinterSettings settings_;
  UsbStorage& storage_;
  std::mutex mutex_;
  std::mt19937_64 nonces_;
  Heater nozzle_;
  Heater bed_;
  std::optional<std::string> printing_;  // the file being printed
  Clock::time_point print_start_;
  double z_height_ = 0;
  // The upload that holds the slot, null while it is free. The pointer is
  // guarded by the mutex; the file is written by the upload's own connection
  // thread without it.
  std::shared_ptr<Upload> upload_;
  // Notified whenever the slot is freed.
  std::condition_variable slot_freed_;
};

}  // namespace vandrel::sim

#endif  // VANDREL_SIMULATOR_PRINTER_MODEL_H_
