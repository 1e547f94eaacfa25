// The printer's API as the tool speaks it: the model that speaks it, the
// connection (API key, address and the HTTP client through which every
// request of a run goes, one after the other), and the four requests with
// their paths, headers and time-outs, the two status replies decoded.
#ifndef VANDREL_PRINTER_PRUSA_H_
#define VANDREL_PRINTER_PRUSA_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/uuid.h"
#include "config/config.h"
#include "http/http_client.h"
#include "printer/records.h"

namespace vandrel {

// True when the configured model is exactly "prusa-mk4" (no case folding, no
// trimming): the one printer whose API this is.
bool accept_model(const Config& config);

// The upload's own bound on the whole exchange, in place of the client's 30 s
// phases.
inline constexpr std::chrono::seconds kUploadTimeout{60};

// Called as an upload's body goes out, with the bytes sent so far and the
// total.
using UploadProgressFunction =
    std::function<void(std::uint64_t sent, std::uint64_t total)>;

// A request to the printer under construction: its URL (or why the address
// did not form one), the "X-Api-Key" header and what the caller adds.
class PrusaRequest {
 public:
  // Adds a header after those already there; a value that no header can hold
  // fails the request when it is sent, before anything goes out.
  PrusaRequest& add_header(std::string name, std::string value);
  // Sends `bytes` as the body, read in place: they must outlive the sending.
  PrusaRequest& set_body(std::string_view bytes);
  // Bounds the whole exchange, in place of the client's two 30 s phases.
  PrusaRequest& set_timeout(std::chrono::milliseconds timeout);
  // Called as the body goes out with the bytes sent so far and the total.
  PrusaRequest& set_upload_progress(UploadProgressFunction progress);

 private:
  friend class Prusa;

  std::optional<std::string> url_error_;  // the URL parser's reason
  HttpRequest http_;
};

class Prusa {
 public:
  // Copies the key and the address; sends nothing.
  explicit Prusa(const Printer& printer);
  Prusa(const Prusa&) = delete;
  Prusa& operator=(const Prusa&) = delete;

  // Returns "http://" + ip_addr + path, joined unchanged.
  std::string url_for(std::string_view path) const;

  // Returns a request for url_for(path) that carries "X-Api-Key".
  PrusaRequest new_request(HttpMethod method, std::string_view path) const;

  // Sends `request` and returns the reply body decoded by its charset,
  // whatever the status; or an HttpError (an address that is no URL is one of
  // stage build, with nothing sent).
  Result<std::string> send_for_text(const PrusaRequest& request);

  // Returns send_for_text(new_request(GET, path)).
  Result<std::string> get_text(std::string_view path);

  // GET /api/printer: the printer's state and temperatures. Returns the
  // HttpError of the request, or the JsonError of a reply (of any status)
  // that is not an Info.
  Result<Info> get_info();

  // GET /api/v1/storage: the printer's storages, with the errors of
  // get_info.
  Result<StorageInfo> get_storage_info();

  // PUTs `bytes` as the file usb_file_path(name), to be neither printed nor
  // put in the place of a file of that name, within kUploadTimeout; calls
  // `progress` (when set) as the bytes go out. Returns the reply text,
  // whatever the status, or the HttpError.
  Result<std::string> upload(const Uuid& name, std::string_view bytes,
                             UploadProgressFunction progress = {});

  // POSTs usb_file_path(uuid), which asks the printer to print that stored
  // file. Returns the reply text, whatever the status, or the HttpError.
  Result<std::string> try_print_file(const Uuid& uuid);

 private:
  std::string api_key_;
  std::string ip_addr_;
  HttpClient client_;
};

// Returns "/api/v1/files/usb/" + the canonical UUID text + ".bgcode": where
// an upload stores a file and where a print finds it.
std::string usb_file_path(const Uuid& uuid);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_PRUSA_H_
