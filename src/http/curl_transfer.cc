// The transfer of one hop over libcurl's multi interface. Transfers run on a
// multi handle of the client's own, so that the loop can tell the request's
// observer how it stands several times a second: curl's own loop wakes only
// once a second while the line is silent. The two time-out phases are kept by
// the progress callback, since curl has only a total one (deadlines.h).
#include "http/curl_transfer.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "http/proxy_env.h"
#include "url/ip_address.h"

namespace vandrel {
namespace {

using Clock = Deadlines::Clock;

// curl's upload buffer by default, and the one that a larger body gets:
// the body is read straight into it a buffer at a time, and each buffer is
// handed to the system in as few calls as it takes. A larger buffer takes
// fewer calls; this size took the least time in all, wall and CPU, of the
// sizes from the default to curl's largest, for large files and for files of
// a few MiB alike.
constexpr std::size_t kDefaultUploadBuffer = 64 * 1024;
constexpr long kUploadBuffer = 256 * 1024;

// kObserveInterval, how often the observer hears from a request whose phase
// does not change, is also the longest wait for the sockets between two
// looks (shorter when a phase runs out sooner).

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

// The path and query of `url`: the target of a request made to its origin.
std::string origin_form(const Url& url) {
  return url.query ? url.path + "?" + *url.query : url.path;
}

// "host:port" of `url`, the port written out also when it is the scheme's
// default.
std::string address_of(const Url& url) {
  return url.host + ":" + std::to_string(effective_port(url));
}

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
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(
      size * count, transfer.upload->size() - transfer.upload_offset));
  if (length == 0) return 0;
  const std::optional<std::size_t> given =
      transfer.upload->read(transfer.upload_offset, {buffer, length});
  // A body that cannot be given as promised goes out cut short: curl closes
  // the connection, and the printer never takes it for a whole file.
  if (!given) return CURL_READFUNC_ABORT;
  transfer.upload_offset += *given;
  return *given;
}

// curl rewinds the body when it sends the request again on a fresh
// connection, after a reused one turned out to be closed.
int on_upload_seek(void* user, curl_off_t offset, int origin) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (origin != SEEK_SET || offset < 0 ||
      static_cast<std::uint64_t>(offset) > transfer.upload->size())
    return CURL_SEEKFUNC_CANTSEEK;
  transfer.upload_offset = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// curl calls this while it runs the transfer, at least once a second; on a
// silent line the loop in perform() ends a phase on time by itself.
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

}  // namespace

Transfer::Transfer(const Hop& hop, const HttpRequest& request,
                   const Deadlines& request_deadlines,
                   Clock::time_point request_sent, OpenSockets& connections)
    : upload(hop.body),
      observer(request.observer),
      host(hop.url.host),
      address(address_of(hop.url)),
      plain_http(hop.url.scheme == "http"),
      sent(request_sent),
      open_sockets(connections),
      deadlines(request_deadlines) {
  // The environment is read here and handed to curl explicitly, so that
  // both cases of every variable count (curl on its own ignores HTTP_PROXY).
  ProxyChoice choice = choose_proxy(
      hop.url.scheme, [](const char* name) { return std::getenv(name); });
  if (bypasses_proxy(choice.no_proxy, hop.url.host)) choice.proxy.clear();
  proxied = !choice.proxy.empty();
  proxy = std::move(choice.proxy);
  if (proxied) proxy_variable = std::move(choice.variable);
}

bool looks_up_itself(const Url& url, const Transfer& transfer) {
  // A host that ends in a dot is left to curl, which keys its cache of
  // names without the dot.
  return !transfer.proxied && !url.host.empty() && url.host[0] != '[' &&
         !ends_in_number(url.host) && url.host.back() != '.';
}

tl::expected<std::string, TransferOutcome> look_up_host(CURL* easy,
                                                        const Url& url,
                                                        Transfer& transfer) {
  const std::uint16_t port = effective_port(url);
  TransferOutcome ended;
  ended.code = CURLE_COULDNT_RESOLVE_HOST;
  std::optional<NameLookup> lookup;
  try {
    lookup.emplace(url.host, port);
  } catch (...) {
    // No thread for it: curl looks the name up itself.
    return std::string();
  }
  transfer.looking_up = true;
  for (;;) {
    observe(easy, transfer, false);
    const Clock::time_point now = Clock::now();
    const std::chrono::milliseconds left =
        transfer.deadlines.time_left(now, std::nullopt);
    if (left.count() == 0) {
      ended.code = CURLE_OPERATION_TIMEDOUT;
      ended.expired = transfer.deadlines.expired(now, std::nullopt);
      ended.lookup = NameLookup::Outcome::kPending;
      return tl::unexpected(std::move(ended));
    }
    ended.lookup = lookup->wait_for(std::min(left, kObserveInterval));
    switch (ended.lookup) {
      case NameLookup::Outcome::kPending:
        continue;
      case NameLookup::Outcome::kFound:
        transfer.looking_up = false;
        return url.host + ":" + std::to_string(port) + ":" +
               lookup->addresses();
      case NameLookup::Outcome::kNoSuchName:
      case NameLookup::Outcome::kNoAnswer:
      case NameLookup::Outcome::kServerFailed:
        return tl::unexpected(std::move(ended));
      case NameLookup::Outcome::kFailed:
        ended.curl_error = lookup->failure();
        return tl::unexpected(std::move(ended));
    }
  }
}

CURLcode set_up_transfer(CURL* easy, const Hop& hop, const CurlUrl& url,
                         const CurlList& headers, const CurlList& proxy_headers,
                         const CurlList& resolved, Transfer& transfer) {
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
  options.set(CURLOPT_PROXY, transfer.proxy.c_str());
  options.set(CURLOPT_NOPROXY, "");  // matched by Transfer
  options.set(CURLOPT_RESOLVE, resolved.get());
  // The target as the URL Standard serializes it, byte for byte: curl would
  // write it from its URL handle, which leaves out an empty query ("?"
  // alone) in the absolute form and, in later versions, in the origin form.
  // An https request through a proxy goes in a tunnel, in origin form.
  const std::string target = transfer.proxied && hop.url.scheme == "http"
                                 ? hop.url.serialize_for_request()
                                 : origin_form(hop.url);
  options.set(CURLOPT_REQUEST_TARGET, target.c_str());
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
    if (hop.body->size() > kDefaultUploadBuffer)
      options.set(CURLOPT_UPLOAD_BUFFERSIZE, kUploadBuffer);
  }
  const long curl_timeout =
      static_cast<long>(transfer.deadlines.curl_timeout(Clock::now()).count());
  // Without a time-out of the request's own, connecting has none either: it
  // shares the head's kHeadTimeout.
  options.set(transfer.deadlines.two_phases() ? CURLOPT_CONNECTTIMEOUT_MS
                                              : CURLOPT_TIMEOUT_MS,
              curl_timeout);
  return options.result();
}

void observe(CURL* easy, Transfer& transfer, bool done) {
  using Phase = HttpProgress::Phase;
  if (!transfer.observer) return;
  const Clock::time_point now = Clock::now();
  curl_off_t sent = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
  HttpProgress progress;
  progress.body_size = transfer.upload ? transfer.upload->size() : 0;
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
  if (transfer.upload != nullptr && transfer.plain_http && !done &&
      !sockets.empty() &&
      ::ioctl(sockets.back(), SIOCOUTQ, &unacknowledged) == 0 &&
      unacknowledged >= 0) {
    progress.body_acked =
        progress.body_sent -
        std::min<std::uint64_t>(static_cast<std::uint64_t>(unacknowledged),
                                progress.body_sent);
  }
  progress.address = transfer.address;
  progress.host = transfer.host;
  progress.looking_up = transfer.looking_up && !done;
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
      const std::chrono::milliseconds wait = transfer.deadlines.wait_limit(
          Clock::now(), transfer.head_arrived, kObserveInterval);
      code = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()),
                             nullptr);
    }
    // A phase that ran out during the wait ends the transfer now: curl calls
    // the progress callback, which looks too, only when it next runs it.
    if (!done && code == CURLM_OK) {
      transfer.expired =
          transfer.deadlines.expired(Clock::now(), transfer.head_arrived);
      if (transfer.expired != Deadlines::Expired::kNone) {
        result = CURLE_ABORTED_BY_CALLBACK;
        done = true;
      }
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

TransferOutcome outcome_of(CURLcode code, CURL* easy,
                           const Transfer& transfer) {
  TransferOutcome outcome;
  outcome.code = code;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &outcome.os_error);
  outcome.curl_error = transfer.error;
  outcome.expired = transfer.expired;
  outcome.connected = connected(easy);
  outcome.head_arrived = transfer.head_arrived.has_value();
  outcome.proxied = transfer.proxied;
  outcome.proxy = transfer.proxy;
  outcome.proxy_variable = transfer.proxy_variable;
  outcome.body_too_large = transfer.body.too_large();
  outcome.head_verdict = transfer.head_verdict;
  return outcome;
}

}  // namespace vandrel
