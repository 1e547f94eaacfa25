// HttpClient over libcurl's easy interface; the only file that includes the
// curl header. libcurl is loaded when the first request is sent, not when the
// program starts: with the 30-odd libraries that it pulls in it costs several
// times the rest of a start-up, which `--help`, a usage error or a file that
// cannot be read need not pay. Redirects are followed here rather than by curl,
// so that the printer's credentials never travel to another origin, and the
// two time-out phases are kept by the progress callback, since curl has only a
// total one.
#include "http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/ascii.h"
#include "base/shared_library.h"
#include "http/basic_auth.h"
#include "http/proxy_env.h"

namespace vandrel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 9;
// The most bytes of trailer fields (header lines after a chunked body) that a
// reply may send: libcurl bounds the head, 300 KiB, but keeps every trailer
// line, so that a printer streaming them would fill the memory.
constexpr std::size_t kMaxTrailerBytes = 300 * 1024;
// What a reply body's buffer starts with; a power of two, as the cap is.
constexpr std::size_t kFirstBodyCapacity = 16384;
static_assert(std::has_single_bit(kMaxReplyBody));

// curl's upload buffer by default, and the largest that it accepts.
constexpr std::size_t kDefaultUploadBuffer = 64 * 1024;
constexpr long kLargeUploadBuffer = 2 * 1024 * 1024;

// The libcurl functions that the client calls.
struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// libcurl loaded, with its functions; or why it could not be.
struct LoadedCurl {
  std::optional<SharedLibrary> library;
  CurlApi api{};
  std::string error;  // empty when loaded
};

LoadedCurl load_curl() {
  LoadedCurl loaded;
  auto library = SharedLibrary::open(kCurlLibrary);
  if (!library) {
    loaded.error = std::move(library.error());
    return loaded;
  }
  CurlApi& api = loaded.api;
  const auto resolve = [&](const char* name, auto& function) {
    function =
        library->function<std::remove_reference_t<decltype(function)>>(name);
    if (function == nullptr)
      loaded.error = std::string(kCurlLibrary) + " has no " + name;
    return function != nullptr;
  };
  if (resolve("curl_global_init", api.global_init) &&
      resolve("curl_global_cleanup", api.global_cleanup) &&
      resolve("curl_easy_init", api.easy_init) &&
      resolve("curl_easy_cleanup", api.easy_cleanup) &&
      resolve("curl_easy_reset", api.easy_reset) &&
      resolve("curl_easy_setopt", api.easy_setopt) &&
      resolve("curl_easy_perform", api.easy_perform) &&
      resolve("curl_easy_getinfo", api.easy_getinfo) &&
      resolve("curl_easy_strerror", api.easy_strerror) &&
      resolve("curl_slist_append", api.slist_append) &&
      resolve("curl_slist_free_all", api.slist_free_all)) {
    loaded.library = std::move(*library);
  }
  return loaded;
}

// Returns libcurl, loaded on the first call. It is never unloaded (the object
// is never destroyed): OpenSSL, which libcurl brings, runs exit handlers from
// its own code.
const LoadedCurl& loaded_curl() {
  static const LoadedCurl* const loaded = new LoadedCurl(load_curl());
  return *loaded;
}

// libcurl's functions; only called where a curl handle already exists, which
// only a loaded libcurl can have made.
const CurlApi& curl() { return loaded_curl().api; }

// Headers that carry the printer's credentials; a redirect to another origin
// drops them.
constexpr std::string_view kCredentialHeaders[] = {
    "x-api-key", "authorization", "proxy-authorization", "cookie"};

struct EasyDeleter {
  void operator()(CURL* easy) const noexcept { curl().easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl().slist_free_all(list);
  }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// Appends `line` to `list`; false when curl is out of memory.
bool append(HeaderList& list, const std::string& line) {
  curl_slist* grown = curl().slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

// The offset of the first byte that a header value cannot hold, or npos.
std::size_t find_invalid_header_byte(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte != '\t' && (byte < 0x20 || byte == 0x7F)) return i;
  }
  return std::string_view::npos;
}

std::uint16_t effective_port(const Url& url) {
  if (url.port) return *url.port;
  return url.scheme == "https" ? 443 : 80;
}

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host &&
         effective_port(a) == effective_port(b);
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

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

std::string describe_duration(milliseconds duration) {
  if (duration.count() % 1000 == 0)
    return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

Error http_error(HttpFailure::Stage stage, std::string url, std::string cause) {
  return Error::http_error(
      HttpFailure{stage, std::move(url), std::move(cause)});
}

// One request of a redirect chain: what the next curl_easy_perform sends.
struct Hop {
  HttpMethod method;
  Url url;
  std::string url_text;  // without user information: for curl and for errors
  std::vector<HttpHeader> headers;
  std::optional<std::string>
      authorization;  // from the user information of an address
  std::optional<std::string_view> body;
};

// The time bounds of one exchange, over all of its redirects.
struct Deadlines {
  HttpPhaseTimeouts phases;
  std::optional<milliseconds> whole_timeout;  // the request's own
  Clock::time_point whole_deadline;
  Clock::time_point head_deadline;  // without a time-out of the request's own
};

enum class Expired { kNone, kHead, kBody };

// What the callbacks of one curl_easy_perform share with send().
struct Transfer {
  // The request body and how far curl has read it.
  std::string_view upload;
  std::size_t upload_offset = 0;
  const std::function<void(std::uint64_t, std::uint64_t)>* upload_progress =
      nullptr;
  curl_off_t reported_upload = -1;

  // The two phases; unused when the request has a time-out of its own, which
  // curl keeps.
  bool two_phases = true;
  Clock::time_point head_deadline;
  milliseconds body_timeout{0};
  Expired expired = Expired::kNone;

  // The head being read: interim (1xx), a redirect, or the final one.
  long head_status = 0;
  bool head_has_location = false;
  // The length that the head's Content-Length lines give, as written.
  std::optional<std::string> content_length;
  bool conflicting_lengths = false;
  bool head_complete = false;  // the final head has arrived
  Clock::time_point head_arrived;

  std::size_t trailer_bytes = 0;  // header lines after the final head
  bool trailers_too_large = false;

  std::string body;
  bool body_too_large = false;
  char error[CURL_ERROR_SIZE] = {};
};

std::string_view trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Adds the value of a Content-Length line to what the head gave so far; false
// when it gives a length other than an earlier one, in this line or before,
// which leaves the end of the body ambiguous. A list of equal values counts
// as that value.
bool same_content_length(std::string_view value, Transfer& transfer) {
  for (;;) {
    const std::size_t comma = value.find(',');
    const std::string_view member = trim(value.substr(0, comma));
    if (!transfer.content_length) {
      transfer.content_length = std::string(member);
    } else if (*transfer.content_length != member) {
      return false;
    }
    if (comma == std::string_view::npos) return true;
    value.remove_prefix(comma + 1);
  }
}

std::size_t on_header(char* data, std::size_t size, std::size_t count,
                      void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (transfer.head_complete) {
    transfer.trailer_bytes += length;
    if (transfer.trailer_bytes > kMaxTrailerBytes) {
      transfer.trailers_too_large = true;
      return 0;  // any count but `length` makes curl stop with a write error
    }
    return length;
  }
  if (line.starts_with("HTTP/")) {
    const std::size_t space = line.find(' ');
    transfer.head_status =
        space == std::string_view::npos
            ? 0
            : std::strtol(std::string(line.substr(space + 1, 3)).c_str(),
                          nullptr, 10);
    transfer.head_has_location = false;
    transfer.content_length.reset();
  } else if (line == "\r\n" || line == "\n") {
    // The blank line ends a head. An interim head and a redirect's head are
    // not the reply's: the wait for the head goes on.
    const bool interim = transfer.head_status < 200;
    const bool redirect =
        is_redirect_status(transfer.head_status) && transfer.head_has_location;
    if (!interim && !redirect) {
      transfer.head_complete = true;
      transfer.head_arrived = Clock::now();
    }
  } else if (const std::size_t colon = line.find(':');
             colon != std::string_view::npos) {
    const std::string_view name = line.substr(0, colon);
    if (equals_ignoring_ascii_case(name, "location")) {
      transfer.head_has_location = true;
    } else if (equals_ignoring_ascii_case(name, "content-length") &&
               !same_content_length(line.substr(colon + 1), transfer)) {
      transfer.conflicting_lengths = true;
      return 0;
    }
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count,
                    void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (length > kMaxReplyBody - transfer.body.size()) {
    transfer.body_too_large = true;
    return 0;  // any count but `length` makes curl stop with a write error
  }
  try {
    // Grown in powers of two up to the cap itself: the string's own growth
    // would reserve up to twice the cap for a body just under it.
    const std::size_t needed = transfer.body.size() + length;
    if (needed > transfer.body.capacity()) {
      transfer.body.reserve(std::min(
          kMaxReplyBody, std::bit_ceil(std::max(needed, kFirstBodyCapacity))));
    }
    transfer.body.append(data, length);
  } catch (...) {
    return 0;  // out of memory; no exception may cross curl's C frames
  }
  return length;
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
  if (transfer.upload_progress != nullptr && *transfer.upload_progress &&
      !transfer.upload.empty() && uploaded != transfer.reported_upload) {
    transfer.reported_upload = uploaded;
    try {
      (*transfer.upload_progress)(static_cast<std::uint64_t>(uploaded),
                                  transfer.upload.size());
    } catch (...) {
      return 1;
    }
  }
  if (!transfer.two_phases) return 0;
  const auto now = Clock::now();
  if (!transfer.head_complete && now >= transfer.head_deadline) {
    transfer.expired = Expired::kHead;
    return 1;
  }
  if (transfer.head_complete &&
      now - transfer.head_arrived >= transfer.body_timeout) {
    transfer.expired = Expired::kBody;
    return 1;
  }
  return 0;
}

// The milliseconds left until `deadline`, for curl's time-out options.
long remaining_ms(Clock::time_point deadline, Clock::time_point now) {
  return static_cast<long>(
      std::chrono::duration_cast<milliseconds>(deadline - now).count());
}

// Collects the first failure of a series of curl_easy_setopt calls.
class Options {
 public:
  explicit Options(CURL* easy) : easy_(easy) {}
  template <typename T>
  void set(CURLoption option, T value) {
    if (result_ == CURLE_OK) result_ = curl().easy_setopt(easy_, option, value);
  }
  CURLcode result() const { return result_; }

 private:
  CURL* easy_;
  CURLcode result_ = CURLE_OK;
};

// The header lines of a hop, in the order they go out. curl writes its own
// "Host" with a capital letter, so that line is dropped and ours sent; an
// empty "Expect" keeps curl from asking for 100-continue, which the printer
// never answers; "Proxy-Connection" is not standard.
bool build_header_list(const Hop& hop, HeaderList& list) {
  std::string host = hop.url.host;
  if (hop.url.port) host += ":" + std::to_string(*hop.url.port);
  bool ok = append(list, "Host:") && append(list, "host: " + host) &&
            append(list, "accept: */*");
  if (hop.authorization)
    ok = ok && append(list, "authorization: " + *hop.authorization);
  // The length of the body is the client's to state, exactly once: a caller's
  // "content-length" keeps its place in the order but carries the true size,
  // and goes when a redirect has dropped the body.
  const std::string body_length =
      hop.body ? "content-length: " + std::to_string(hop.body->size()) : "";
  bool length_sent = false;
  for (const HttpHeader& header : hop.headers) {
    if (equals_ignoring_ascii_case(header.name, "content-length")) {
      if (hop.body && !length_sent) ok = ok && append(list, body_length);
      length_sent = true;
      continue;
    }
    // curl drops a line whose value is blank; "name;" is its form for an
    // empty value.
    const bool blank =
        header.value.find_first_not_of(" \t") == std::string::npos;
    ok = ok && append(list, ascii_lower(header.name) +
                                (blank ? ";" : ": " + header.value));
  }
  if (hop.body && !length_sent) ok = ok && append(list, body_length);
  return ok && append(list, "Expect:") && append(list, "Proxy-Connection:");
}

// Drops every credential of the chain: the key and any authorization.
void drop_credentials(Hop& hop) {
  std::erase_if(hop.headers, [](const HttpHeader& header) {
    for (std::string_view name : kCredentialHeaders) {
      if (equals_ignoring_ascii_case(header.name, name)) return true;
    }
    return false;
  });
  hop.authorization.reset();
}

// Turns `hop` into the request that a redirect with `status` to `target`
// asks for, with curl's rules for the method.
void follow_redirect(Hop& hop, long status, Url target) {
  const bool post_to_get =
      (status == 301 || status == 302) && hop.method == HttpMethod::kPost;
  const bool see_other = status == 303 && hop.method != HttpMethod::kGet;
  if (post_to_get || see_other) {
    hop.method = HttpMethod::kGet;
    hop.body.reset();
  }
  if (!same_origin(hop.url, target)) drop_credentials(hop);
  if (auto authorization = basic_authorization(target))
    hop.authorization = std::move(authorization);
  hop.url_text = target.serialize_for_request();
  hop.url = std::move(target);
}

// The HttpError for a transfer that ended with `code`.
Error transfer_error(CURLcode code, const Transfer& transfer, const Hop& hop,
                     const Deadlines& deadlines) {
  using Stage = HttpFailure::Stage;
  const Stage stage = transfer.head_complete ? Stage::kBody : Stage::kSend;
  if (transfer.body_too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return http_error(Stage::kBody, hop.url_text,
                      "the reply body is longer than the limit of " +
                          std::to_string(kMaxReplyBody) + " bytes");
  }
  if (transfer.conflicting_lengths) {
    return http_error(Stage::kSend, hop.url_text,
                      "the reply head gives two different lengths in "
                      "Content-Length");
  }
  if (transfer.trailers_too_large) {
    return http_error(Stage::kBody, hop.url_text,
                      "the trailer fields after the body are longer than the "
                      "limit of " +
                          std::to_string(kMaxTrailerBytes) + " bytes");
  }
  if (transfer.expired == Expired::kBody) {
    return http_error(Stage::kBody, hop.url_text,
                      "timed out: the body was not complete " +
                          describe_duration(deadlines.phases.body) +
                          " after the reply head");
  }
  if (code == CURLE_OPERATION_TIMEDOUT && deadlines.whole_timeout) {
    return http_error(stage, hop.url_text,
                      "timed out: the request's time-out of " +
                          describe_duration(*deadlines.whole_timeout) +
                          " elapsed");
  }
  // Without a time-out of the request's own, curl's time-out is the one for
  // name resolution and connecting, which belong to the wait for the head.
  if (transfer.expired == Expired::kHead || code == CURLE_OPERATION_TIMEDOUT) {
    return http_error(Stage::kSend, hop.url_text,
                      "timed out: no reply head within " +
                          describe_duration(deadlines.phases.head));
  }
  // libcurl refuses a line of the head longer than 100 KiB with its
  // out-of-memory code and no message, which would blame this machine.
  if (code == CURLE_OUT_OF_MEMORY && !transfer.head_complete &&
      transfer.error[0] == '\0') {
    return http_error(Stage::kSend, hop.url_text,
                      "a line of the reply head is longer than 102400 bytes, "
                      "or memory ran out");
  }
  const std::string cause =
      transfer.error[0] != '\0' ? transfer.error : curl().easy_strerror(code);
  // curl refuses a URL before it connects.
  return http_error(code == CURLE_URL_MALFORMAT ? Stage::kBuild : stage,
                    hop.url_text, cause);
}

struct ResetAfterHop {
  ~ResetAfterHop() { curl().easy_reset(easy); }
  CURL* easy;
};

// Sets up `easy` for one hop. Returns the first failure of curl_easy_setopt.
CURLcode set_up_hop(CURL* easy, const Hop& hop, const HeaderList& headers,
                    const HeaderList& proxy_headers, Transfer& transfer,
                    const Deadlines& deadlines, Clock::time_point now) {
  // The environment is read here and handed to curl explicitly, so that
  // both cases of every variable count (curl on its own ignores HTTP_PROXY).
  const ProxyChoice proxy = choose_proxy(
      hop.url.scheme, [](const char* name) { return std::getenv(name); });

  // A reset keeps the connection cache, so the next request of the run
  // reuses the open connection.
  curl().easy_reset(easy);
  Options options(easy);
  options.set(CURLOPT_ERRORBUFFER, transfer.error);
  options.set(CURLOPT_URL, hop.url_text.c_str());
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
  if (deadlines.whole_timeout) {
    options.set(CURLOPT_TIMEOUT_MS,
                std::max(1L, remaining_ms(deadlines.whole_deadline, now)));
  } else {
    // Connecting has no time-out of its own: it shares the head's 30 s.
    options.set(CURLOPT_CONNECTTIMEOUT_MS,
                std::max(1L, remaining_ms(deadlines.head_deadline, now)));
  }
  return options.result();
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
  return find_invalid_header_byte(value) == std::string_view::npos;
}

bool is_valid_header_name(std::string_view name) { return is_http_token(name); }

// A client sets libcurl up when it sends its first request. libcurl's global
// state is reference-counted by curl itself: each client that has set it up
// holds one reference.
struct HttpClient::Handle {
  explicit Handle(HttpPhaseTimeouts timeouts) : phases(timeouts) {}
  ~Handle() {
    easy.reset();
    if (global) curl().global_cleanup();
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // Makes the easy handle, loading libcurl first if need be. Returns why that
  // failed, or nothing once the handle is there.
  std::optional<std::string> set_up() {
    if (easy) return std::nullopt;
    const LoadedCurl& loaded = loaded_curl();
    if (!loaded.error.empty())
      return "libcurl could not be loaded: " + loaded.error;
    if (!global) global = curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (global) easy.reset(curl().easy_init());
    if (!easy) return "libcurl could not be set up";
    return std::nullopt;
  }

  HttpPhaseTimeouts phases;
  bool global = false;
  EasyHandle easy;
};

HttpClient::HttpClient(HttpPhaseTimeouts phases)
    : handle_(std::make_unique<Handle>(phases)) {}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

Result<HttpReply> HttpClient::send(const HttpRequest& request) {
  using Stage = HttpFailure::Stage;
  Hop hop{request.method,
          request.url,
          request.url.serialize_for_request(),
          request.headers,
          basic_authorization(request.url),
          request.body};

  // Nothing goes out before every header value has been checked: curl would
  // send a line feed in a value as it is and so let it start a new header.
  for (const HttpHeader& header : hop.headers) {
    if (!is_valid_header_name(header.name)) {
      return fail(http_error(
          Stage::kBuild, hop.url_text,
          "invalid header name `" + escape_controls(header.name) + "`"));
    }
    if (const std::size_t bad = find_invalid_header_byte(header.value);
        bad != std::string_view::npos) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02x",
                    static_cast<unsigned char>(header.value[bad]));
      return fail(http_error(Stage::kBuild, hop.url_text,
                             "the value of header `" + header.name +
                                 "` holds the byte " + byte +
                                 ", which a header value cannot hold"));
    }
  }
  if (!handle_) {
    return fail(
        http_error(Stage::kBuild, hop.url_text, "libcurl could not be set up"));
  }
  if (auto failure = handle_->set_up())
    return fail(http_error(Stage::kBuild, hop.url_text, std::move(*failure)));

  const Clock::time_point started = Clock::now();
  Deadlines deadlines;
  deadlines.phases = handle_->phases;
  deadlines.whole_timeout = request.timeout;
  if (request.timeout) deadlines.whole_deadline = started + *request.timeout;
  deadlines.head_deadline = started + deadlines.phases.head;

  HeaderList proxy_headers;
  if (!append(proxy_headers, "Proxy-Connection:"))
    return fail(http_error(Stage::kBuild, hop.url_text, "out of memory"));

  CURL* easy = handle_->easy.get();
  for (int redirects = 0;; ++redirects) {
    HeaderList headers;
    if (!build_header_list(hop, headers))
      return fail(http_error(Stage::kBuild, hop.url_text, "out of memory"));
    Transfer transfer;
    transfer.upload = hop.body.value_or(std::string_view());
    transfer.upload_progress = &request.upload_progress;
    transfer.two_phases = !deadlines.whole_timeout;
    transfer.head_deadline = deadlines.head_deadline;
    transfer.body_timeout = deadlines.phases.body;
    // Leaves no pointer into `transfer` with curl once this hop is over.
    const ResetAfterHop reset_after_hop{easy};

    if (const CURLcode code = set_up_hop(easy, hop, headers, proxy_headers,
                                         transfer, deadlines, Clock::now());
        code != CURLE_OK) {
      return fail(
          http_error(Stage::kBuild, hop.url_text, curl().easy_strerror(code)));
    }
    if (const CURLcode code = curl().easy_perform(easy); code != CURLE_OK)
      return fail(transfer_error(code, transfer, hop, deadlines));

    long status = 0;
    curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    curl().easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (is_redirect_status(status) && location != nullptr) {
      if (redirects == kMaxRedirects) {
        return fail(http_error(Stage::kRedirect, hop.url_text,
                               "too many redirects (more than " +
                                   std::to_string(kMaxRedirects) +
                                   " in a row)"));
      }
      // The address is not quoted: it may carry user information.
      auto target = parse_url(location);
      if (!target) {
        return fail(http_error(Stage::kRedirect, hop.url_text,
                               "the redirect's address does not form a URL (" +
                                   target.error() + ")"));
      }
      follow_redirect(hop, status, std::move(*target));
      continue;
    }

    char* content_type = nullptr;
    curl().easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &content_type);
    HttpReply reply;
    reply.status = static_cast<int>(status);
    if (content_type != nullptr) reply.content_type = content_type;
    reply.body = std::move(transfer.body);
    return reply;
  }
}

}  // namespace vandrel
