// HttpClient: the redirect chain of one request over libcurl, one hop at a
// time (curl_transfer.h). Redirects are followed here rather than by curl, so
// that the printer's credentials never travel to another origin
// (redirect_policy.h); curl's failures become HttpError through
// curl_failure.h.
#include "http/http_client.h"

#include <curl/curl.h>

#include <map>
#include <string>
#include <utility>

#include "base/password_mask.h"
#include "http/basic_auth.h"
#include "http/curl_failure.h"
#include "http/curl_handles.h"
#include "http/curl_transfer.h"
#include "http/deadlines.h"
#include "http/header_rules.h"
#include "http/hop.h"
#include "http/redirect_policy.h"

namespace vandrel {
namespace {

using Clock = Deadlines::Clock;
using Stage = HttpFailure::Stage;

Error http_error(Stage stage, std::string url, std::string cause) {
  return Error::http_error(
      HttpFailure{stage, std::move(url), std::move(cause)});
}

struct ResetAfterHop {
  ~ResetAfterHop() { curl_easy_reset(easy); }
  CURL* easy;
};

}  // namespace

// A client sets libcurl up when it sends its first request, so that a run
// that sends none (a file that cannot be read) does not start OpenSSL.
// libcurl's global state is reference-counted by curl itself: each client that
// has set it up holds one reference.
struct HttpClient::Handle {
  explicit Handle(HttpPhaseTimeouts timeouts) : phases(timeouts) {}
  ~Handle() {
    easy.reset();
    multi.reset();
    if (global) curl_global_cleanup();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Makes the easy handle. Returns why that failed, or nothing once the
  // handle is there.
  std::optional<std::string> set_up() {
    if (easy) return std::nullopt;
    if (!global) global = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (global && !multi) multi.reset(curl_multi_init());
    if (multi) easy.reset(curl_easy_init());
    if (!easy) return "libcurl could not be set up";
    return std::nullopt;
  }

  HttpPhaseTimeouts phases;
  bool global = false;
  // "host:port" to curl's CURLOPT_RESOLVE entry for the names that the
  // client has looked up; empty where curl looks the name up itself.
  std::map<std::string, std::string> resolved;
  // Outlives `multi`, whose connections close through it.
  OpenSockets open_sockets;
  CurlMulti multi;  // holds the connection that the requests share
  CurlEasy easy;
};

HttpClient::HttpClient(HttpPhaseTimeouts phases)
    : handle_(std::make_unique<Handle>(phases)) {}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

Result<HttpReply> HttpClient::send(const HttpRequest& request) {
  Hop hop{request.method, request.url, request.headers,
          basic_authorization(request.url), request.body};
  // Without user information and fragment: for curl and for errors.
  std::string url_text = hop.url.serialize_for_request();

  // Nothing goes out before every header has been checked: curl would send a
  // line feed in a value as it is and so let it start a new header.
  if (auto fault = header_fault(hop.headers))
    return fail(http_error(Stage::kBuild, url_text, std::move(*fault)));
  if (!handle_) {
    return fail(
        http_error(Stage::kBuild, url_text, "libcurl could not be set up"));
  }
  if (auto failure = handle_->set_up())
    return fail(http_error(Stage::kBuild, url_text, std::move(*failure)));

  const Clock::time_point sent = Clock::now();
  const Deadlines deadlines(handle_->phases, request.timeout, sent);
  CurlList proxy_headers;
  if (!append(proxy_headers, "Proxy-Connection:"))
    return fail(http_error(Stage::kBuild, url_text, "out of memory"));

  CURL* easy = handle_->easy.get();
  for (int redirects = 0;; ++redirects) {
    CurlList headers;
    for (const std::string& line : header_lines(hop)) {
      if (!append(headers, line))
        return fail(http_error(Stage::kBuild, url_text, "out of memory"));
    }
    auto curl_url = curl_url_for(hop.url);
    if (!curl_url) {
      return fail(
          http_error(Stage::kBuild, url_text, std::move(curl_url.error())));
    }
    Transfer transfer(hop, request, deadlines, sent, handle_->open_sockets);
    // Leaves no pointer into `transfer` or `curl_url` with curl once this hop
    // is over, and tells the observer that the request is over when it is.
    const ResetAfterHop reset_after_hop{easy};
    struct ObserveDone {
      ~ObserveDone() {
        if (last) observe(easy, transfer, true);
      }
      CURL* easy;
      Transfer& transfer;
      bool last = true;
    } observe_done{easy, transfer};

    // The client looks a name up once per run; curl keeps the addresses.
    CurlList resolved;
    if (looks_up_itself(hop.url, transfer)) {
      const std::string key =
          hop.url.host + ":" + std::to_string(effective_port(hop.url));
      auto known = handle_->resolved.find(key);
      if (known == handle_->resolved.end()) {
        auto entry = look_up_host(easy, hop.url, transfer);
        if (!entry) {
          return fail(Error::http_error(
              transfer_failure(entry.error(), deadlines, hop.url, url_text)));
        }
        known = handle_->resolved.emplace(key, std::move(*entry)).first;
      }
      if (!known->second.empty() && !append(resolved, known->second))
        return fail(http_error(Stage::kBuild, url_text, "out of memory"));
    }
    if (const CURLcode code = set_up_transfer(
            easy, hop, *curl_url, headers, proxy_headers, resolved, transfer);
        code != CURLE_OK) {
      return fail(
          http_error(Stage::kBuild, url_text, curl_easy_strerror(code)));
    }
    if (const CURLcode code = perform(handle_->multi.get(), easy, transfer);
        code != CURLE_OK) {
      return fail(Error::http_error(transfer_failure(
          outcome_of(code, easy, transfer), deadlines, hop.url, url_text)));
    }

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (is_redirect_status(status) && location != nullptr) {
      if (redirects == kMaxRedirects) {
        return fail(http_error(Stage::kRedirect, url_text,
                               "too many redirects (more than " +
                                   std::to_string(kMaxRedirects) +
                                   " in a row)"));
      }
      // The address is not quoted: it may carry user information.
      auto target = parse_url(location);
      if (!target && target.error() == kIcuModuleUnavailable) {
        return fail(http_error(Stage::kRedirect, url_text,
                               "the redirect's host is not ASCII, which needs "
                               "ICU, and the ICU module could not be had"));
      }
      if (!target) {
        return fail(http_error(Stage::kRedirect, url_text,
                               "the redirect's address does not form a URL (" +
                                   target.error() + ")"));
      }
      // curl leaves an empty query out as it resolves the address against
      // the request's; the Location itself says whether it had one.
      if (!target->query && transfer.head.location() &&
          has_empty_query(*transfer.head.location()))
        target->query.emplace();
      follow_redirect(hop, status, std::move(*target));
      url_text = hop.url.serialize_for_request();
      observe_done.last = false;  // the request goes on to the next address
      continue;
    }

    char* content_type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &content_type);
    HttpReply reply;
    reply.status = static_cast<int>(status);
    reply.reason = transfer.head.reason();
    if (content_type != nullptr) reply.content_type = content_type;
    reply.body = transfer.body.take();
    reply.url = hop.url;
    reply.authenticate_schemes = transfer.head.authenticate_schemes();
    if (transfer.proxied) {
      reply.proxy = mask_password(transfer.proxy);
      reply.proxy_variable = transfer.proxy_variable;
    }
    return reply;
  }
}

}  // namespace vandrel
