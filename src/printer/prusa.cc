// Prusa: requests built from the configured address and key, replies decoded
// to text, and the request that starts a print.
#include "printer/prusa.h"

#include <utility>

#include "text/text_decoder.h"
#include "url/url.h"

namespace vandrel {

PrusaRequest& PrusaRequest::add_header(std::string name, std::string value) {
  http_.headers.push_back(HttpHeader{std::move(name), std::move(value)});
  return *this;
}

PrusaRequest& PrusaRequest::set_body(std::string_view bytes) {
  http_.body = bytes;
  return *this;
}

PrusaRequest& PrusaRequest::set_timeout(std::chrono::milliseconds timeout) {
  http_.timeout = timeout;
  return *this;
}

PrusaRequest& PrusaRequest::set_upload_progress(
    std::function<void(std::uint64_t, std::uint64_t)> progress) {
  http_.upload_progress = std::move(progress);
  return *this;
}

Prusa::Prusa(const Printer& printer)
    : api_key_(printer.api_key), ip_addr_(printer.ip_addr) {}

std::string Prusa::url_for(std::string_view path) const {
  return "http://" + ip_addr_ + std::string(path);
}

PrusaRequest Prusa::new_request(HttpMethod method,
                                std::string_view path) const {
  PrusaRequest request;
  request.http_.method = method;
  if (auto url = parse_url(url_for(path))) {
    request.http_.url = std::move(*url);
  } else {
    request.url_error_ = std::move(url.error());
  }
  request.add_header("X-Api-Key", api_key_);
  return request;
}

Result<std::string> Prusa::send_for_text(const PrusaRequest& request) {
  // The text of an address that is no URL is not quoted: it may hold a
  // password.
  if (request.url_error_) {
    return fail(Error::http_error(
        HttpFailure{HttpFailure::Stage::kBuild, "",
                    "the printer's address does not form a URL (" +
                        *request.url_error_ + ")"}));
  }
  auto reply = client_.send(request.http_);
  if (!reply) return fail(std::move(reply.error()));
  return decode_reply_text(reply->content_type, reply->body);
}

Result<std::string> Prusa::get_text(std::string_view path) {
  return send_for_text(new_request(HttpMethod::kGet, path));
}

Status Prusa::try_print_file(const Uuid& uuid, LineOutput& out) {
  PrusaRequest request = new_request(HttpMethod::kPost, usb_file_path(uuid));
  request.add_header("Content-Type", "application/octet-stream");
  auto reply_text = send_for_text(request);
  if (!reply_text) return fail(std::move(reply_text.error()));
  // Written as decoded: a reply that ends in a line feed gets a second one.
  out.write_line(*reply_text);
  return {};
}

std::string usb_file_path(const Uuid& uuid) {
  return "/api/v1/files/usb/" + to_string(uuid) + ".bgcode";
}

}  // namespace vandrel
