// HttpClient over libcurl's easy interface: the callbacks through which curl
// hands over the reply, the options of each hop, the send loop and the
// mapping of curl's failures to HttpError. Redirects are followed here rather
// than by curl, so that the printer's credentials never travel to another
// origin (redirect_policy.h), and the two time-out phases are kept by the
// progress callback, since curl has only a total one (deadlines.h).
#include "http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "http/basic_auth.h"
#include "http/deadlines.h"
#include "http/header_rules.h"
#include "http/hop.h"
#include "http/proxy_env.h"
#include "http/redirect_policy.h"
#include "http/reply_body.h"
#include "http/reply_head.h"

namespace vandrel {
namespace {

using Clock = Deadlines::Clock;
using Stage = HttpFailure::Stage;

// curl's upload buffer by default, and the largest that it accepts.
constexpr std::size_t kDefaultUploadBuffer = 64 * 1024;
constexpr long kLargeUploadBuffer = 2 * 1024 * 1024;

const char* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kPut:
      return "PUT";
    case HttpMethod::kPost:
      return "POST";
  }
  return "GET";
}

Error http_error(Stage stage, std::string url, std::string cause) {
  return Error::http_error(
      HttpFailure{stage, std::move(url), std::move(cause)});
}

struct CurlEasyDeleter {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl_slist_free_all(list);
  }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Appends `line` to `list`; false when curl is out of memory.
bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// What the callbacks of one curl_easy_perform share with send().
struct Transfer {
  Transfer(const Hop& hop, const HttpRequest& request,
           const Deadlines& request_deadlines)
      : upload(hop.body.value_or(std::string_view())),
        upload_progress(request.upload_progress),
        deadlines(request_deadlines) {}

  // The request body and how far curl has read it.
  std::string_view upload;
  std::size_t upload_offset = 0;
  const std::function<void(std::uint64_t, std::uint64_t)>& upload_progress;
  curl_off_t reported_upload = -1;

  const Deadlines& deadlines;
  Deadlines::Expired expired = Deadlines::Expired::kNone;

  ReplyHeadReader head;
  ReplyHeadReader::Verdict head_verdict = ReplyHeadReader::Verdict::kGoOn;
  std::optional<Clock::time_point> head_arrived;  // of the reply's own head

  ReplyBody body;
  char error[CURL_ERROR_SIZE] = {};
};

std::size_t on_header(char* data, std::size_t size, std::size_t count,
                      void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer.head_verdict = transfer.head.on_line({data, length});
  if (transfer.head_verdict != ReplyHeadReader::Verdict::kGoOn)
    return 0;  // any count but `length` makes curl stop with a write error
  if (transfer.head.complete() && !transfer.head_arrived)
    transfer.head_arrived = Clock::now();
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count,
                    void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Any count but `length` makes curl stop with a write error; no exception
  // may cross curl's C frames.
  return transfer.body.append({data, length}) ? length : 0;
}

std::size_t on_upload_read(char* buffer, std::size_t size, std::size_t count,
                           void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length =
      std::min(size * count, transfer.upload.size() - transfer.upload_offset);
  std::memcpy(buffer, transfer.upload.data() + transfer.upload_offset, length);
  transfer.upload_offset += length;
  return length;
}

// curl rewinds the body when it sends the request again on a fresh
// connection, after a reused one turned out to be closed.
int on_upload_seek(void* user, curl_off_t offset, int origin) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0 ||
      static_cast<std::size_t>(offset) > transfer.upload.size())
    return CURL_SEEKFUNC_CANTSEEK;
  transfer.upload_offset = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// curl calls this at least once a second, also while the line is silent; the
// two phases are therefore kept to within about a second.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t,
                curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.upload_progress && !transfer.upload.empty() &&
      uploaded != transfer.reported_upload) {
    transfer.reported_upload = uploaded;
    try {
      transfer.upload_progress(static_cast<std::uint64_t>(uploaded),
                               transfer.upload.size());
    } catch (...) {
      return 1;
    }
  }
  transfer.expired =
      transfer.deadlines.expired(Clock::now(), transfer.head_arrived);
  return transfer.expired == Deadlines::Expired::kNone ? 0 : 1;
}

// Collects the first failure of a series of curl_easy_setopt calls.
class Options {
 public:
  explicit Options(CURL* easy) : easy_(easy) {}
  template <typename T>
  void set(CURLoption option, T value) {
    if (result_ == CURLE_OK) result_ = curl_easy_setopt(easy_, option, value);
  }
  CURLcode result() const { return result_; }

 private:
  CURL* easy_;
  CURLcode result_ = CURLE_OK;
};

// The HttpError for a transfer of `url_text` that ended with `code`.
Error transfer_error(CURLcode code, const Transfer& transfer,
                     const std::string& url_text) {
  using Verdict = ReplyHeadReader::Verdict;
  const Deadlines& deadlines = transfer.deadlines;
  const Stage stage = transfer.head_arrived ? Stage::kBody : Stage::kSend;
  if (transfer.body.too_large() || code == CURLE_FILESIZE_EXCEEDED) {
    return http_error(Stage::kBody, url_text,
                      "the reply body is longer than the limit of " +
                          std::to_string(kMaxReplyBody) + " bytes");
  }
  if (transfer.head_verdict == Verdict::kConflictingLengths) {
    return http_error(Stage::kSend, url_text,
                      "the reply head gives two different lengths in "
                      "Content-Length");
  }
  if (transfer.head_verdict == Verdict::kTrailersTooLarge) {
    return http_error(Stage::kBody, url_text,
                      "the trailer fields after the body are longer than the "
                      "limit of " +
                          std::to_string(kMaxTrailerBytes) + " bytes");
  }
  if (transfer.expired == Deadlines::Expired::kBody) {
    return http_error(Stage::kBody, url_text,
                      "timed out: the body was not complete " +
                          describe_duration(deadlines.phases().body) +
                          " after the reply head");
  }
  if (code == CURLE_OPERATION_TIMEDOUT && deadlines.whole()) {
    return http_error(stage, url_text,
                      "timed out: the request's time-out of " +
                          describe_duration(*deadlines.whole()) + " elapsed");
  }
  // Without a time-out of the request's own, curl's time-out is the one for
  // name resolution and connecting, which belong to the wait for the head.
  if (transfer.expired == Deadlines::Expired::kHead ||
      code == CURLE_OPERATION_TIMEDOUT) {
    return http_error(Stage::kSend, url_text,
                      "timed out: no reply head within " +
                          describe_duration(deadlines.phases().head));
  }
  // libcurl refuses a line of the head longer than 100 KiB with its
  // out-of-memory code and no message, which would blame this machine.
  if (code == CURLE_OUT_OF_MEMORY && !transfer.head_arrived &&
      transfer.error[0] == '\0') {
    return http_error(Stage::kSend, url_text,
                      "a line of the reply head is longer than 102400 bytes, "
                      "or memory ran out");
  }
  const std::string cause =
      transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
  // curl refuses a URL before it connects.
  return http_error(code == CURLE_URL_MALFORMAT ? Stage::kBuild : stage,
                    url_text, cause);
}

struct ResetAfterHop {
  ~ResetAfterHop() { curl_easy_reset(easy); }
  CURL* easy;
};

// Sets up `easy` for one hop to `url_text`. Returns the first failure of
// curl_easy_setopt.
CURLcode set_up_hop(CURL* easy, const Hop& hop, const std::string& url_text,
                    const CurlList& headers, const CurlList& proxy_headers,
                    Transfer& transfer) {
  // The environment is read here and handed to curl explicitly, so that
  // both cases of every variable count (curl on its own ignores HTTP_PROXY).
  const ProxyChoice proxy = choose_proxy(
      hop.url.scheme, [](const char* name) { return std::getenv(name); });

  // A reset keeps the connection cache, so the next request of the run
  // reuses the open connection.
  curl_easy_reset(easy);
  Options options(easy);
  options.set(CURLOPT_ERRORBUFFER, transfer.error);
  options.set(CURLOPT_URL, url_text.c_str());
  options.set(CURLOPT_PROTOCOLS_STR, "http,https");
  options.set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
  options.set(CURLOPT_PATH_AS_IS, 1L);  // the path is already normalised
  options.set(CURLOPT_NOSIGNAL, 1L);
  options.set(CURLOPT_CUSTOMREQUEST, method_name(hop.method));
  options.set(CURLOPT_HTTPHEADER, headers.get());
  options.set(CURLOPT_PROXYHEADER, proxy_headers.get());
  options.set(CURLOPT_PROXY, proxy.proxy.c_str());
  options.set(CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  options.set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  options.set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t{kMaxReplyBody});
  options.set(CURLOPT_HEADERFUNCTION, on_header);
  options.set(CURLOPT_HEADERDATA, &transfer);
  options.set(CURLOPT_WRITEFUNCTION, on_body);
  options.set(CURLOPT_WRITEDATA, &transfer);
  options.set(CURLOPT_NOPROGRESS, 0L);
  options.set(CURLOPT_XFERINFOFUNCTION, on_progress);
  options.set(CURLOPT_XFERINFODATA, &transfer);
  if (hop.body) {
    options.set(CURLOPT_UPLOAD, 1L);
    options.set(CURLOPT_INFILESIZE_LARGE,
                static_cast<curl_off_t>(hop.body->size()));
    options.set(CURLOPT_READFUNCTION, on_upload_read);
    options.set(CURLOPT_READDATA, &transfer);
    options.set(CURLOPT_SEEKFUNCTION, on_upload_seek);
    options.set(CURLOPT_SEEKDATA, &transfer);
    // curl copies the body through a buffer of its own and sends it a buffer
    // at a time; for a large body its largest buffer takes a 32nd of the
    // system calls of the default one and some 40% less time of the CPU.
    if (hop.body->size() > kDefaultUploadBuffer)
      options.set(CURLOPT_UPLOAD_BUFFERSIZE, kLargeUploadBuffer);
  }
  const long curl_timeout =
      static_cast<long>(transfer.deadlines.curl_timeout(Clock::now()).count());
  // Without a time-out of the request's own, connecting has none either: it
  // shares the head's 30 s.
  options.set(transfer.deadlines.two_phases() ? CURLOPT_CONNECTTIMEOUT_MS
                                              : CURLOPT_TIMEOUT_MS,
              curl_timeout);
  return options.result();
}

}  // namespace

// A client sets libcurl up when it sends its first request, so that a run
// that sends none (a file that cannot be read) does not start OpenSSL.
// libcurl's global state is reference-counted by curl itself: each client that
// has set it up holds one reference.
struct HttpClient::Handle {
  explicit Handle(HttpPhaseTimeouts timeouts) : phases(timeouts) {}
  ~Handle() {
    easy.reset();
    if (global) curl_global_cleanup();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Makes the easy handle. Returns why that failed, or nothing once the
  // handle is there.
  std::optional<std::string> set_up() {
    if (easy) return std::nullopt;
    if (!global) global = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (global) easy.reset(curl_easy_init());
    if (!easy) return "libcurl could not be set up";
    return std::nullopt;
  }

  HttpPhaseTimeouts phases;
  bool global = false;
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

  const Deadlines deadlines(handle_->phases, request.timeout, Clock::now());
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
    Transfer transfer(hop, request, deadlines);
    // Leaves no pointer into `transfer` with curl once this hop is over.
    const ResetAfterHop reset_after_hop{easy};

    if (const CURLcode code =
            set_up_hop(easy, hop, url_text, headers, proxy_headers, transfer);
        code != CURLE_OK) {
      return fail(
          http_error(Stage::kBuild, url_text, curl_easy_strerror(code)));
    }
    if (const CURLcode code = curl_easy_perform(easy); code != CURLE_OK)
      return fail(transfer_error(code, transfer, url_text));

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
      if (!target) {
        return fail(http_error(Stage::kRedirect, url_text,
                               "the redirect's address does not form a URL (" +
                                   target.error() + ")"));
      }
      follow_redirect(hop, status, std::move(*target));
      url_text = hop.url.serialize_for_request();
      continue;
    }

    char* content_type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &content_type);
    HttpReply reply;
    reply.status = static_cast<int>(status);
    if (content_type != nullptr) reply.content_type = content_type;
    reply.body = transfer.body.take();
    return reply;
  }
}

}  // namespace vandrel
