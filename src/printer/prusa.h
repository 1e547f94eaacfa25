// The printer's API as the tool speaks it: the model that speaks it, the
// connection (API key, address and the HTTP client through which every
// request of a run goes, one after the other), and the four requests with
// their paths, headers and time-outs, the two status replies decoded.
#ifndef VANDREL_PRINTER_PRUSA_H_
#define VANDREL_PRINTER_PRUSA_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_source.h"
#include "base/error.h"
#include "base/uuid.h"
#include "config/config.h"
#include "http/http_client.h"
#include "printer/records.h"

namespace vandrel {

// The one printer model whose API this is.
inline constexpr std::string_view kAcceptedModel = "prusa-mk4";

// True when the configured model is exactly kAcceptedModel (no case folding,
// no trimming).
bool accept_model(const Config& config);

// The upload's own bound on the whole exchange, in place of the client's
// phases.
inline constexpr std::chrono::seconds kUploadTimeout{60};

// What a request to the printer is for, set where the request is made: the
// hints tell the requests of a run apart by it.
enum class Purpose {
  kStatus,   // GET /api/printer, the state and temperatures
  kStorage,  // GET /api/v1/storage, the storages
  kUpload,   // PUT of a file to the USB storage
  kPrint,    // POST that starts the print of a stored file
};

// One request of the run and how the printer answered it: what the tool
// tells a person about the run comes from these.
struct PrinterExchange {
  Purpose purpose = Purpose::kStatus;
  HttpMethod method = HttpMethod::kGet;
  // The path requested: the API's, "/api/printer", after the path that
  // ip_addr may hold ("/printer/api/printer"). The API's own when the address
  // formed no URL.
  std::string path;
  // The reply's status and reason phrase; no status when no reply came.
  std::optional<int> status{};
  std::string reason{};
  // Where a redirect led the request when that is another origin than the
  // printer's, and the request was answered or failed there: the URL without
  // user information. Empty when the request stayed at the printer's origin.
  std::string redirected_to{};
  // The proxy that the request went through, its password masked, and the
  // environment variable that named it; empty for a direct request.
  std::string proxy{};
  std::string proxy_variable{};
  std::string host{};  // the printer's, as in the URL; empty without one
  // The schemes of the reply's WWW-Authenticate challenges ("digest").
  std::vector<std::string> authenticate_schemes{};
};

// A request to the printer under construction: its URL (or why the address
// did not form one), the "X-Api-Key" header and what the caller adds.
class PrusaRequest {
 public:
  // Adds a header after those already there; a value that no header can hold
  // fails the request when it is sent, before anything goes out.
  PrusaRequest& add_header(std::string name, std::string value);
  // Sends `bytes` as the body, read as they are sent: they must outlive the
  // sending.
  PrusaRequest& set_body(const ByteSource& bytes);
  // Bounds the whole exchange, in place of the client's two phases
  // (kHeadTimeout, kBodyTimeout).
  PrusaRequest& set_timeout(std::chrono::milliseconds timeout);
  // Tells `observer` how the request stands while it runs, in place of the
  // connection's observer.
  PrusaRequest& set_observer(HttpObserver observer);

 private:
  friend class Prusa;

  Purpose purpose_ = Purpose::kStatus;
  std::string path_;
  // Why the address gives no URL to send to; nothing is sent then.
  std::optional<HttpFailure> address_fault_;
  HttpRequest http_;
};

class Prusa {
 public:
  // Copies the key and the address; sends nothing.
  explicit Prusa(const Printer& printer);
  Prusa(const Prusa&) = delete;
  Prusa& operator=(const Prusa&) = delete;

  // Tells `observer` how each request made from now on stands while it runs,
  // unless the request is given an observer of its own.
  void set_observer(HttpObserver observer) { observer_ = std::move(observer); }

  // Every request sent so far, in order, with the reply's status.
  const std::vector<PrinterExchange>& exchanges() const { return exchanges_; }

  // Returns "http://" + ip_addr + path, joined unchanged.
  std::string url_for(std::string_view path) const;

  // Returns a request for url_for(path), made for `purpose`, that carries
  // "X-Api-Key" and the connection's observer.
  PrusaRequest new_request(Purpose purpose, HttpMethod method,
                           std::string_view path) const;

  // Sends `request` and returns the reply body decoded by its charset,
  // whatever the status; or an HttpError (an address that names no host of
  // its own, or is no URL, is one of stage build, with nothing sent).
  Result<std::string> send_for_text(const PrusaRequest& request);

  // Returns send_for_text(new_request(purpose, GET, path)).
  Result<std::string> get_text(Purpose purpose, std::string_view path);

  // GET /api/printer: the printer's state and temperatures. Returns the
  // HttpError of the request, or the JsonError of a reply (of any status)
  // that is not an Info.
  Result<Info> get_info();

  // GET /api/v1/storage: the printer's storages, with the errors of
  // get_info.
  Result<StorageInfo> get_storage_info();

  // PUTs `bytes` as the file usb_file_path(name), to be neither printed nor
  // put in the place of a file of that name, within kUploadTimeout; tells
  // `observer` (when set) how the upload stands. Returns the reply text,
  // whatever the status, or the HttpError.
  Result<std::string> upload(const Uuid& name, const ByteSource& bytes,
                             HttpObserver observer = {});

  // POSTs usb_file_path(uuid), which asks the printer to print that stored
  // file. Returns the reply text, whatever the status, or the HttpError.
  Result<std::string> try_print_file(const Uuid& uuid);

 private:
  std::string api_key_;
  std::string ip_addr_;
  HttpClient client_;
  HttpObserver observer_;
  std::vector<PrinterExchange> exchanges_;
};

// Returns "/api/v1/files/usb/" + the canonical UUID text + ".bgcode": where
// an upload stores a file and where a print finds it.
std::string usb_file_path(const Uuid& uuid);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_PRUSA_H_
