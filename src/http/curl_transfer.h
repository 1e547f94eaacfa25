// One hop of a request as a libcurl transfer: the options of the hop, the
// callbacks through which curl hands over the reply and reads the body, the
// sockets that curl has open, and the loop that runs the transfer on a multi
// handle while telling the request's observer how it stands.
#ifndef VANDREL_HTTP_CURL_TRANSFER_H_
#define VANDREL_HTTP_CURL_TRANSFER_H_

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "base/byte_source.h"
#include "http/curl_failure.h"
#include "http/curl_handles.h"
#include "http/deadlines.h"
#include "http/hop.h"
#include "http/message.h"
#include "http/name_lookup.h"
#include "http/reply_body.h"
#include "http/reply_head.h"

namespace vandrel {

// The sockets that curl has open for connections, the latest last: curl
// says which socket a transfer uses only once it is over
// (CURLINFO_ACTIVESOCKET), and a connection that it reuses is the one still
// open. It must outlive the multi handle, whose connections close through it.
struct OpenSockets {
  std::vector<curl_socket_t> sockets;
};

// What the callbacks of one transfer share with the loop and the client.
struct Transfer {
  using Clock = Deadlines::Clock;

  Transfer(const Hop& hop, const HttpRequest& request,
           const Deadlines& request_deadlines, Clock::time_point request_sent,
           OpenSockets& connections);

  // The request body and how far curl has read it.
  const ByteSource* upload;  // or none
  std::uint64_t upload_offset = 0;

  // What the observer is told, and when it was last told.
  const HttpObserver& observer;
  std::string host;
  std::string address;
  bool looking_up = false;  // the client is looking the host's name up
  bool plain_http;          // the bytes on the socket are the request's own
  // Through the proxy that the environment gives for the hop (its address
  // as given); set by the constructor.
  bool proxied = false;
  std::string proxy;
  std::string proxy_variable;  // the variable that named it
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

// Sets up `easy` for one hop to `url` with `transfer` as the callbacks' data,
// after a reset that keeps the connection cache; `resolved` holds the hop's
// host with its addresses when the client looked it up itself (see
// look_up_host). Returns the first failure of curl_easy_setopt.
CURLcode set_up_transfer(CURL* easy, const Hop& hop, const CurlUrl& url,
                         const CurlList& headers, const CurlList& proxy_headers,
                         const CurlList& resolved, Transfer& transfer);

// True when the client looks the host of `url` up itself before the transfer
// of `transfer`: a domain that is reached without a proxy.
bool looks_up_itself(const Url& url, const Transfer& transfer);

// Looks the host of `url` up for the transfer, telling the observer while it
// waits, within the bound that applies to the reply head. Returns the entry
// for CURLOPT_RESOLVE ("host:port:addresses"), or what ended the request.
tl::expected<std::string, TransferOutcome> look_up_host(CURL* easy,
                                                        const Url& url,
                                                        Transfer& transfer);

// Runs the transfer set up on `easy` to its end on `multi`, telling the
// observer how it stands in between. Returns the transfer's result.
CURLcode perform(CURLM* multi, CURL* easy, Transfer& transfer);

// Tells the observer how the transfer stands when its phase has changed or
// the observer's interval has passed; with `done`, that the request is over.
void observe(CURL* easy, Transfer& transfer, bool done);

// What a transfer that ended with `code` left behind, for the failure
// mapping.
TransferOutcome outcome_of(CURLcode code, CURL* easy, const Transfer& transfer);

}  // namespace vandrel

#endif  // VANDREL_HTTP_CURL_TRANSFER_H_
