// The printer connection: the printer's API key and address, and the HTTP
// client through which every request of a run goes, one after the other.
#ifndef VANDREL_PRINTER_PRUSA_H_
#define VANDREL_PRINTER_PRUSA_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/line_output.h"
#include "base/uuid.h"
#include "config/config.h"
#include "http/http_client.h"

namespace vandrel {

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
  PrusaRequest& set_upload_progress(
      std::function<void(std::uint64_t sent, std::uint64_t total)> progress);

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

  // Asks the printer to print the stored file usb_file_path(uuid) and writes
  // its reply text and a line feed to `out`. Returns the HttpError of the
  // request, with nothing written.
  Status try_print_file(const Uuid& uuid, LineOutput& out);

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
