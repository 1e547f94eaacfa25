// Prusa: requests built from the configured address and key, replies decoded
// to text, and the printer's requests in the shapes that it takes them.
#include "printer/prusa.h"

#include <utility>

#include "http/redirect_policy.h"
#include "printer/hostless_address.h"
#include "text/icu_loader.h"
#include "text/text_decoder.h"
#include "url/url.h"

namespace vandrel {
namespace {

// Both paths need their leading slash, because url_for puts nothing between the address and the
// path.
constexpr std::string_view kPrinterPath = "/api/printer";
constexpr std::string_view kStoragePath = "/api/v1/storage";
// What the printer takes a stored file's bytes, and a request to print it,
// as.
constexpr const char* kFileContentType = "application/octet-stream";

// The URL at which `failure` happened when a redirect led the request there,
// to another origin than `request`'s; empty otherwise.
std::string redirect_target(const HttpFailure& failure, const Url& request) {
  // A failure may carry no URL, and then there is no place to compare with the printer's.
  if (failure.url.empty()) return "";
  auto url = parse_url(failure.url);
  return url && !same_origin(*url, request) ? failure.url : "";
}

}  // namespace

bool accept_model(const Config& config) {
  return config.printer.model == kAcceptedModel;
}

PrusaRequest& PrusaRequest::add_header(std::string name, std::string value) {
  // Appends without looking for the same name, so "X-Api-Key" from new_request stays first and a
  // repeated name gives a second entry.
  http_.headers.push_back(HttpHeader{std::move(name), std::move(value)});
  return *this;
}

PrusaRequest& PrusaRequest::set_body(const ByteSource& bytes) {
  http_.body = &bytes;
  return *this;
}

PrusaRequest& PrusaRequest::set_timeout(std::chrono::milliseconds timeout) {
  http_.timeout = timeout;
  return *this;
}

PrusaRequest& PrusaRequest::set_observer(HttpObserver observer) {
  http_.observer = std::move(observer);
  return *this;
}

Prusa::Prusa(const Printer& printer)
    : api_key_(printer.api_key), ip_addr_(printer.ip_addr) {}

std::string Prusa::url_for(std::string_view path) const {
  return "http://" + ip_addr_ + std::string(path);
}

// Does not fail by itself. A bad address is kept in address_fault_, so callers can go on chaining
// headers, and send_for_text reports it.
PrusaRequest Prusa::new_request(Purpose purpose, HttpMethod method,
                                std::string_view path) const {
  PrusaRequest request;
  request.purpose_ = purpose;
  request.path_ = std::string(path);
  request.http_.method = method;
  // The text of the address is not quoted in any fault: it may hold a
  // password.
  const auto address_fault = [](std::string cause) {
    return HttpFailure{HttpFailure::Stage::kBuild, "", std::move(cause)};
  };
  if (const std::optional<HostlessAddress> hostless =
          hostless_address(ip_addr_)) {
    request.address_fault_ = address_fault(hostless_address_cause(*hostless));
  } else if (auto url = parse_url(url_for(path))) {
    request.http_.url = std::move(*url);
  } else if (url.error() == kIcuModuleUnavailable) {
    // Relies on icu_module() holding an error whenever parse_url gives kIcuModuleUnavailable.
    const IcuModuleFailure& module = *icu_module().error();
    request.address_fault_ =
        address_fault("the printer's host is not ASCII, which needs ICU, and " +
                      module.to_string());
    request.address_fault_->icu_module = module;
  } else {
    request.address_fault_ = address_fault(
        "the printer's address does not form a URL (" + url.error() + ")");
  }
  request.add_header("X-Api-Key", api_key_);
  // A copy taken now: a later set_observer on the connection does not reach this request.
  request.http_.observer = observer_;
  return request;
}

// Fills the exchange record in stages as the request proceeds, so an early return leaves the later
// fields at their defaults.
Result<std::string> Prusa::send_for_text(const PrusaRequest& request) {
  // Recorded before anything can fail, so a request stopped by its address is listed too, with the
  // API's own path and no host.
  exchanges_.push_back(
      PrinterExchange{request.purpose_, request.http_.method, request.path_});
  // The reference holds only while nothing else is appended to exchanges_ before this method
  // returns.
  PrinterExchange& exchange = exchanges_.back();
  if (request.address_fault_)
    return fail(Error::http_error(*request.address_fault_));
  // The path as it went out: the API's, after any path that ip_addr holds.
  exchange.host = request.http_.url.host;
  exchange.path = request.http_.url.path;
  // The query belongs to what went out: an address "h/?x=1" turns the API path into part of the
  // query, and the record reads "/?x=1/api/printer".
  if (request.http_.url.query) exchange.path += "?" + *request.http_.url.query;
  auto reply = client_.send(request.http_);
  if (!reply) {
    // Only an HTTP failure tells of a redirect or proxy; with another kind of error those fields
    // stay empty.
    if (const HttpFailure* failure = reply.error().http_failure()) {
      exchange.redirected_to = redirect_target(*failure, request.http_.url);
      exchange.proxy = failure->proxy;
      exchange.proxy_variable = failure->proxy_variable;
    }
    return fail(std::move(reply.error()));
  }
  // The status is recorded but not judged, so the body of a 404 is decoded and returned like that
  // of a 200.
  exchange.status = reply->status;
  exchange.reason = reply->reason;
  exchange.proxy = reply->proxy;
  exchange.proxy_variable = reply->proxy_variable;
  exchange.authenticate_schemes = reply->authenticate_schemes;
  // Compares origins, so a redirect to another path at the printer leaves redirected_to empty.
  if (!same_origin(reply->url, request.http_.url))
    exchange.redirected_to = reply->url.serialize_for_request();
  // Decoding fails only for a charset that needs ICU when its module is unavailable. By then the
  // exchange holds the status, though the caller gets an error.
  auto text = decode_reply_text(reply->content_type, reply->body);
  if (!text) {
    const CharsetNeedsIcu& needs = text.error();
    HttpFailure failure{
        HttpFailure::Stage::kBody, request.http_.url.serialize_for_request(),
        "the reply's charset " + std::string(encoding_name(needs.encoding)) +
            " needs ICU, and " + needs.module->to_string()};
    failure.icu_module = *needs.module;
    return fail(Error::http_error(std::move(failure)));
  }
  return std::move(*text);
}

Result<std::string> Prusa::get_text(Purpose purpose, std::string_view path) {
  return send_for_text(new_request(purpose, HttpMethod::kGet, path));
}

// An error reply that is not the expected JSON comes back as a JsonError; its status is found in
// exchanges().
Result<Info> Prusa::get_info() {
  Result<std::string> reply_text = get_text(Purpose::kStatus, kPrinterPath);
  if (!reply_text) return fail(std::move(reply_text.error()));
  return parse_info(*reply_text);
}

Result<StorageInfo> Prusa::get_storage_info() {
  Result<std::string> reply_text = get_text(Purpose::kStorage, kStoragePath);
  if (!reply_text) return fail(std::move(reply_text.error()));
  return parse_storage_info(*reply_text);
}

Result<std::string> Prusa::upload(const Uuid& name, const ByteSource& bytes,
                                  HttpObserver observer) {
  PrusaRequest request =
      new_request(Purpose::kUpload, HttpMethod::kPut, usb_file_path(name));
  // "Print-After-Upload" stays "0" even for `load --print-immediately`: the
  // print is a request of its own, which says whether it was accepted.
  request.add_header("Content-Type", kFileContentType)
      .add_header("Content-Length", std::to_string(bytes.size()))
      .add_header("Print-After-Upload", "0")
      .add_header("Overwrite", "0")
      .set_body(bytes)
      .set_timeout(kUploadTimeout);
  // An empty observer must not be set, as it would replace the connection's observer that
  // new_request put in.
  if (observer) request.set_observer(std::move(observer));
  return send_for_text(request);
}

// Sends no body; the path alone names the file, and it matches the upload's when `uuid` is the
// name given there.
Result<std::string> Prusa::try_print_file(const Uuid& uuid) {
  PrusaRequest request =
      new_request(Purpose::kPrint, HttpMethod::kPost, usb_file_path(uuid));
  request.add_header("Content-Type", kFileContentType);
  return send_for_text(request);
}

// Upload and print both take their path from here, so a change to the folder or the extension
// reaches both.
std::string usb_file_path(const Uuid& uuid) {
  return "/api/v1/files/usb/" + to_string(uuid) + ".bgcode";
}

}  // namespace vandrel
