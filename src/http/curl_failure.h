// The mapping from how a libcurl transfer ended (curl's code, the system's
// errno, the phase it had reached) to the HttpFailure that the run reports and
// that the hints read. Pure: the transfer's facts come in as values.
#ifndef VANDREL_HTTP_CURL_FAILURE_H_
#define VANDREL_HTTP_CURL_FAILURE_H_

#include <curl/curl.h>

#include <string>

#include "base/error.h"
#include "http/deadlines.h"
#include "http/name_lookup.h"
#include "http/reply_head.h"
#include "url/url.h"

namespace vandrel {

// What a transfer that failed left behind.
struct TransferOutcome {
  CURLcode code = CURLE_OK;
  long os_error = 0;       // CURLINFO_OS_ERRNO: 0 when the system gave none
  std::string curl_error;  // curl's error buffer; empty when it wrote none
  Deadlines::Expired expired = Deadlines::Expired::kNone;  // by our phases
  bool connected = false;     // curl had a connection (to a proxy, if any)
  bool head_arrived = false;  // the reply's own head was complete
  bool proxied = false;
  std::string proxy;            // the proxy's address, empty without one
  std::string proxy_variable;   // the variable that named it
  bool body_too_large = false;  // past kMaxReplyBody
  // How the client's own lookup of the host's name ended, when it ended the
  // transfer: kPending for a time-out while it ran; kFound otherwise.
  NameLookup::Outcome lookup = NameLookup::Outcome::kFound;
  ReplyHeadReader::Verdict head_verdict = ReplyHeadReader::Verdict::kGoOn;
};

// The HttpFailure of a transfer to `url` (shown as `url_text`) that ended as
// `outcome` says, under `deadlines`: its description, and its cause, place
// and bound as values. curl's words keep no password: of the proxy's
// address, which curl quotes when it cannot take it, or of any URL.
HttpFailure transfer_failure(const TransferOutcome& outcome,
                             const Deadlines& deadlines, const Url& url,
                             const std::string& url_text);

}  // namespace vandrel

#endif  // VANDREL_HTTP_CURL_FAILURE_H_
