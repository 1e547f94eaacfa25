// HttpClient over libcurl's easy interface: the callbacks through which curl
// hands over the reply, the options of each hop, the send loop and the
// mapping of curl's failures to HttpError. Redirects are followed here rather
// than by curl, so that the printer's credentials never travel to another
// origin (redirect_policy.h), and the two time-out phases are kept by the
// progress callback, since curl has only a total one (deadlines.h). Transfers
// run on a multi handle of the client's own, so that the loop can tell the
// request's observer how it stands several times a second: curl's own loop
// wakes only once a second while the line is silent.
#include "http/http_client.h"

#include <curl/curl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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

// How often the observer hears from a request whose phase does not change,
// and so the longest wait for the sockets between two looks.
constexpr auto kObserveInterval = std::chrono::milliseconds(200);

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

HttpFailure http_failure(Stage stage, std::string url, std::string cause) {
  return HttpFailure{stage, std::move(url), std::move(cause)};
}

Error http_error(Stage stage, std::string url, std::string cause) {
  return Error::http_error(
      http_failure(stage, std::move(url), std::move(cause)));
}

// The port that a connection to `url` goes to.
std::uint16_t port_of(const Url& url) {
  return url.port.value_or(url.scheme == "https" ? 443 : 80);
}

// "host:port" of `url`, the port written out also when it is the scheme's
// default.
std::string address_of(const Url& url) {
  return url.host + ":" + std::to_string(port_of(url));
}

struct CurlEasyDeleter {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl_slist_free_all(list);
  }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

struct CurlUrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// `url` as curl takes it, part by part. Returns why curl cannot take it.
tl::expected<CurlUrl, std::string> curl_url_for(const Url& url) {
  CurlUrl handle(curl_url());
  if (!handle) return tl::unexpected<std::string>("out of memory");
  // The query rides in curl's path part: curl leaves an empty query ("?"
  // alone) out of the absolute form that a proxy is sent, whereas its path
  // part goes out as it is, to a proxy and to the printer alike.
  std::string path_and_query = url.path;
  if (url.query) path_and_query += "?" + *url.query;
  const std::string port = url.port ? std::to_string(*url.port) : "";
  CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_SCHEME, url.scheme.c_str(), 0);
  if (code == CURLUE_OK)
    code = curl_url_set(handle.get(), CURLUPART_HOST, url.host.c_str(), 0);
  // The URL Standard allows "!$&'()*+,;=" and a few more in a domain, curl
  // does not. Taking such a host past curl would need name resolution,
  // no_proxy matching and redirect resolution of our own beside curl's, and
  // no https for it: each one more way for the API key to go astray, for
  // names that are not host names by RFC 1123 to begin with.
  if (code == CURLUE_BAD_HOSTNAME) {
    return tl::unexpected<std::string>(
        "the host cannot be used by the HTTP client, which takes only "
        "letters, digits, \"-\", \".\", \"_\" and \"~\" in a host name");
  }
  if (code == CURLUE_OK && !port.empty())
    code = curl_url_set(handle.get(), CURLUPART_PORT, port.c_str(), 0);
  if (code == CURLUE_OK) {
    code =
        curl_url_set(handle.get(), CURLUPART_PATH, path_and_query.c_str(), 0);
  }
  if (code != CURLUE_OK)
    return tl::unexpected<std::string>(curl_url_strerror(code));
  return handle;
}

// Appends `line` to `list`; false when curl is out of memory.
bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// The sockets that curl has open for connections, the latest last: curl
// says which socket a transfer uses only once it is over
// (CURLINFO_ACTIVESOCKET), and a connection that it reuses is the one still
// open.
struct OpenSockets {
  std::vector<curl_socket_t> sockets;
};

int on_socket_opened(void* user, curl_socket_t socket, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) {
    try {
      static_cast<OpenSockets*>(user)->sockets.push_back(socket);
    } catch (...) {
      // Not known, the progress falls back to the bytes handed over.
    }
  }
  return CURL_SOCKOPT_OK;
}

// Closes `socket` for curl, which leaves that to us once it is asked to.
int on_socket_closed(void* user, curl_socket_t socket) {
  std::vector<curl_socket_t>& sockets =
      static_cast<OpenSockets*>(user)->sockets;
  sockets.erase(std::remove(sockets.begin(), sockets.end(), socket),
                sockets.end());
  return ::close(socket);
}

// What the callbacks of one transfer share with send().
struct Transfer {
  Transfer(const Hop& hop, const HttpRequest& request,
           const Deadlines& request_deadlines, Clock::time_point request_sent,
           OpenSockets& connections)
      : upload(hop.body.value_or(std::string_view())),
        has_body(hop.body.has_value()),
        observer(request.observer),
        address(address_of(hop.url)),
        plain_http(hop.url.scheme == "http"),
        sent(request_sent),
        open_sockets(connections),
        deadlines(request_deadlines) {}

  // The request body and how far curl has read it.
  std::string_view upload;
  bool has_body;
  std::size_t upload_offset = 0;

  // What the observer is told, and when it was last told.
  const HttpObserver& observer;
  std::string address;
  bool plain_http;  // the bytes on the socket are the request's own
  bool proxied = false;
  Clock::time_point sent;
  std::optional<HttpProgress::Phase> observed_phase;
  Clock::time_point observed_at;
  OpenSockets& open_sockets;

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
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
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

// True once curl has a connection for the transfer (a reused one at once).
bool connected(CURL* easy) {
  curl_off_t connect_time = 0;
  return curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time) ==
             CURLE_OK &&
         connect_time > 0;
}

// Tells the observer how the transfer stands when its phase has changed or
// kObserveInterval has passed; with `done`, that the request is over.
void observe(CURL* easy, Transfer& transfer, bool done) {
  using Phase = HttpProgress::Phase;
  if (!transfer.observer) return;
  const Clock::time_point now = Clock::now();
  curl_off_t sent = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
  HttpProgress progress;
  progress.body_size = transfer.upload.size();
  progress.body_sent =
      static_cast<std::uint64_t>(std::max<curl_off_t>(sent, 0));
  if (done) {
    progress.phase = Phase::kDone;
  } else if (transfer.head_arrived) {
    progress.phase = Phase::kReceiving;
  } else if (!connected(easy)) {
    progress.phase = Phase::kConnecting;
  } else if (progress.body_sent < progress.body_size) {
    progress.phase = Phase::kSending;
  } else {
    progress.phase = Phase::kWaiting;
  }
  if (progress.phase == transfer.observed_phase &&
      now - transfer.observed_at < kObserveInterval)
    return;
  transfer.observed_phase = progress.phase;
  transfer.observed_at = now;

  // What the printer has taken: the bytes handed over less those that the
  // connection still holds unacknowledged (SIOCOUTQ). Over TLS the socket
  // carries other bytes than the body, so there it is not known.
  const std::vector<curl_socket_t>& sockets = transfer.open_sockets.sockets;
  int unacknowledged = 0;
  if (transfer.has_body && transfer.plain_http && !done && !sockets.empty() &&
      ::ioctl(sockets.back(), SIOCOUTQ, &unacknowledged) == 0 &&
      unacknowledged >= 0) {
    progress.body_acked =
        progress.body_sent -
        std::min<std::uint64_t>(static_cast<std::uint64_t>(unacknowledged),
                                progress.body_sent);
  }
  progress.address = transfer.address;
  progress.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      now - transfer.sent);
  progress.time_left = transfer.deadlines.time_left(now, transfer.head_arrived);
  // The observer draws a line for a person; a failure there is not worth
  // failing the request for.
  try {
    transfer.observer(progress);
  } catch (...) {
  }
}

// Runs the transfer set up on `easy` to its end on `multi`, telling the
// observer how it stands in between. Returns the transfer's result.
CURLcode perform(CURLM* multi, CURL* easy, Transfer& transfer) {
  if (const CURLMcode added = curl_multi_add_handle(multi, easy);
      added != CURLM_OK) {
    std::snprintf(transfer.error, sizeof transfer.error, "%s",
                  curl_multi_strerror(added));
    return CURLE_FAILED_INIT;
  }
  CURLcode result = CURLE_OK;
  for (bool done = false; !done;) {
    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        done = true;
      }
    }
    if (!done && code == CURLM_OK) {
      observe(easy, transfer, false);
      code =
          curl_multi_poll(multi, nullptr, 0,
                          static_cast<int>(kObserveInterval.count()), nullptr);
    }
    if (code != CURLM_OK) {
      std::snprintf(transfer.error, sizeof transfer.error, "%s",
                    curl_multi_strerror(code));
      result =
          code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
      done = true;
    }
  }
  // The connection stays in the multi handle's cache for the next request.
  curl_multi_remove_handle(multi, easy);
  return result;
}

// The cause of a transfer that ended with `code`, as far as a person acts on
// it differently; a cause that may be a proxy's is not told apart.
HttpFailure::Fault transfer_fault(CURLcode code, CURL* easy,
                                  const Transfer& transfer) {
  using Fault = HttpFailure::Fault;
  if (transfer.expired == Deadlines::Expired::kBody) return Fault::kBodyTimeout;
  if (transfer.expired == Deadlines::Expired::kHead ||
      code == CURLE_OPERATION_TIMEDOUT) {
    if (transfer.head_arrived) return Fault::kBodyTimeout;
    if (connected(easy)) return Fault::kHeadTimeout;
    return transfer.proxied ? Fault::kOther : Fault::kConnectTimeout;
  }
  if (transfer.proxied) return Fault::kOther;
  if (code == CURLE_COULDNT_RESOLVE_HOST) return Fault::kNameNotResolved;
  if (code != CURLE_COULDNT_CONNECT) return Fault::kOther;
  long os_error = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
  switch (os_error) {
    case ECONNREFUSED:
      return Fault::kConnectionRefused;
    case EHOSTUNREACH:
    case ENETUNREACH:
      return Fault::kNoRoute;
    case ETIMEDOUT:
      return Fault::kConnectTimeout;
    default:
      return Fault::kOther;
  }
}

// The HttpFailure for a transfer of `url_text` that ended with `code`.
HttpFailure transfer_failure(CURLcode code, const Transfer& transfer,
                             const std::string& url_text) {
  using Verdict = ReplyHeadReader::Verdict;
  const Deadlines& deadlines = transfer.deadlines;
  const Stage stage = transfer.head_arrived ? Stage::kBody : Stage::kSend;
  if (transfer.body.too_large() || code == CURLE_FILESIZE_EXCEEDED) {
    return http_failure(Stage::kBody, url_text,
                        "the reply body is longer than the limit of " +
                            std::to_string(kMaxReplyBody) + " bytes");
  }
  if (transfer.head_verdict == Verdict::kConflictingLengths) {
    return http_failure(Stage::kSend, url_text,
                        "the reply head gives two different lengths in "
                        "Content-Length");
  }
  if (transfer.head_verdict == Verdict::kTrailersTooLarge) {
    return http_failure(Stage::kBody, url_text,
                        "the trailer fields after the body are longer than the "
                        "limit of " +
                            std::to_string(kMaxTrailerBytes) + " bytes");
  }
  if (transfer.expired == Deadlines::Expired::kBody) {
    return http_failure(Stage::kBody, url_text,
                        "timed out: the body was not complete " +
                            describe_duration(deadlines.phases().body) +
                            " after the reply head");
  }
  if (code == CURLE_OPERATION_TIMEDOUT && deadlines.whole()) {
    return http_failure(stage, url_text,
                        "timed out: the request's time-out of " +
                            describe_duration(*deadlines.whole()) + " elapsed");
  }
  // Without a time-out of the request's own, curl's time-out is the one for
  // name resolution and connecting, which belong to the wait for the head.
  if (transfer.expired == Deadlines::Expired::kHead ||
      code == CURLE_OPERATION_TIMEDOUT) {
    return http_failure(Stage::kSend, url_text,
                        "timed out: no reply head within " +
                            describe_duration(deadlines.phases().head));
  }
  // libcurl refuses a line of the head longer than 100 KiB with its
  // out-of-memory code and no message, which would blame this machine.
  if (code == CURLE_OUT_OF_MEMORY && !transfer.head_arrived &&
      transfer.error[0] == '\0') {
    return http_failure(Stage::kSend, url_text,
                        "a line of the reply head is longer than 102400 bytes, "
                        "or memory ran out");
  }
  const std::string cause =
      transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
  // curl refuses a URL before it connects.
  return http_failure(code == CURLE_URL_MALFORMAT ? Stage::kBuild : stage,
                      url_text, cause);
}

// The HttpError for a transfer to `url` (`url_text`) that ended with `code`:
// its description, and its cause, place and bound as values.
Error transfer_error(CURLcode code, CURL* easy, const Transfer& transfer,
                     const Url& url, const std::string& url_text) {
  using Fault = HttpFailure::Fault;
  HttpFailure failure = transfer_failure(code, transfer, url_text);
  failure.fault = transfer_fault(code, easy, transfer);
  failure.host = url.host;
  failure.port = port_of(url);
  const Deadlines& deadlines = transfer.deadlines;
  if (failure.fault == Fault::kConnectTimeout ||
      failure.fault == Fault::kHeadTimeout) {
    failure.time_limit = deadlines.whole().value_or(deadlines.phases().head);
  } else if (failure.fault == Fault::kBodyTimeout) {
    failure.time_limit = deadlines.whole().value_or(deadlines.phases().body);
  }
  return Error::http_error(std::move(failure));
}

struct ResetAfterHop {
  ~ResetAfterHop() { curl_easy_reset(easy); }
  CURL* easy;
};

// Sets up `easy` for one hop to `url`. Returns the first failure of
// curl_easy_setopt.
CURLcode set_up_hop(CURL* easy, const Hop& hop, const CurlUrl& url,
                    const CurlList& headers, const CurlList& proxy_headers,
                    Transfer& transfer) {
  // The environment is read here and handed to curl explicitly, so that
  // both cases of every variable count (curl on its own ignores HTTP_PROXY).
  const ProxyChoice proxy = choose_proxy(
      hop.url.scheme, [](const char* name) { return std::getenv(name); });
  transfer.proxied = !proxy.proxy.empty();

  // A reset keeps the connection cache, so the next request of the run
  // reuses the open connection.
  curl_easy_reset(easy);
  Options options(easy);
  options.set(CURLOPT_ERRORBUFFER, transfer.error);
  options.set(CURLOPT_CURLU, url.get());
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
  options.set(CURLOPT_SOCKOPTFUNCTION, on_socket_opened);
  options.set(CURLOPT_SOCKOPTDATA, &transfer.open_sockets);
  options.set(CURLOPT_CLOSESOCKETFUNCTION, on_socket_closed);
  options.set(CURLOPT_CLOSESOCKETDATA, &transfer.open_sockets);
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

    if (const CURLcode code =
            set_up_hop(easy, hop, *curl_url, headers, proxy_headers, transfer);
        code != CURLE_OK) {
      return fail(
          http_error(Stage::kBuild, url_text, curl_easy_strerror(code)));
    }
    if (const CURLcode code = perform(handle_->multi.get(), easy, transfer);
        code != CURLE_OK) {
      return fail(transfer_error(code, easy, transfer, hop.url, url_text));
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
    return reply;
  }
}

}  // namespace vandrel
