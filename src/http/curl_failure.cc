// Which of curl's failures a person acts on differently, and the words for
// each; everything else keeps curl's own message.
#include "http/curl_failure.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "base/password_mask.h"
#include "base/shown_units.h"
#include "http/message.h"

namespace vandrel {
namespace {

using Fault = HttpFailure::Fault;
using Stage = HttpFailure::Stage;

// The cause of the failure, as far as a person acts on it differently; a
// cause that may be a proxy's is not told apart.
Fault fault_of(const TransferOutcome& outcome) {
  const CURLcode code = outcome.code;
  switch (outcome.lookup) {
    case NameLookup::Outcome::kPending:  // the bound ran out meanwhile
    case NameLookup::Outcome::kNoAnswer:
      return Fault::kNameServerSilent;
    case NameLookup::Outcome::kServerFailed:
      return Fault::kNameServerFailed;
    case NameLookup::Outcome::kNoSuchName:
    case NameLookup::Outcome::kFailed:
      return Fault::kNameNotResolved;
    case NameLookup::Outcome::kFound:
      break;
  }
  if (outcome.expired == Deadlines::Expired::kBody) return Fault::kBodyTimeout;
  if (outcome.expired == Deadlines::Expired::kHead ||
      code == CURLE_OPERATION_TIMEDOUT) {
    if (outcome.head_arrived) return Fault::kBodyTimeout;
    if (outcome.connected) return Fault::kHeadTimeout;
    return outcome.proxied ? Fault::kOther : Fault::kConnectTimeout;
  }
  if (outcome.proxied) return Fault::kOther;
  if (code == CURLE_COULDNT_RESOLVE_HOST) return Fault::kNameNotResolved;
  if (code != CURLE_COULDNT_CONNECT) return Fault::kOther;
  switch (outcome.os_error) {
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

// `message` with every occurrence of `text` replaced by `replacement`.
std::string replace_all(std::string message, std::string_view text,
                        std::string_view replacement) {
  for (std::size_t at = message.find(text); at != std::string::npos;
       at = message.find(text, at + replacement.size())) {
    message.replace(at, text.size(), replacement);
  }
  return message;
}

// curl's `message` with the passwords in it masked: the proxy's address as
// it was given (it may hold blanks, and lack a scheme), then every URL, a
// run from a scheme's "://" to a blank or a quote.
std::string masked_message(std::string message, std::string_view proxy) {
  if (!proxy.empty()) {
    const std::string masked = mask_password(proxy);
    if (masked != proxy)
      message = replace_all(std::move(message), proxy, masked);
  }
  constexpr std::string_view kEnds = " \t'\"()<>";
  for (std::size_t slashes = message.find("://");
       slashes != std::string::npos;) {
    const std::size_t before = message.find_last_of(kEnds, slashes);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    const std::size_t end =
        std::min(message.find_first_of(kEnds, slashes), message.size());
    const std::string masked =
        mask_password(std::string_view(message).substr(start, end - start));
    message.replace(start, end - start, masked);
    slashes = message.find("://", start + masked.size());
  }
  return message;
}

// The stage and the words of the failure.
std::pair<Stage, std::string> describe(const TransferOutcome& outcome,
                                       const Deadlines& deadlines,
                                       const Url& url) {
  using Verdict = ReplyHeadReader::Verdict;
  using Lookup = NameLookup::Outcome;
  const CURLcode code = outcome.code;
  // The words that curl has for a name it cannot resolve.
  if (outcome.lookup == Lookup::kNoSuchName ||
      outcome.lookup == Lookup::kNoAnswer ||
      outcome.lookup == Lookup::kServerFailed) {
    return {Stage::kSend, "Could not resolve host: " + url.host};
  }
  if (outcome.lookup == Lookup::kFailed) {
    return {Stage::kSend, "Could not resolve host: " + url.host + " (" +
                              outcome.curl_error + ")"};
  }
  const Stage stage = outcome.head_arrived ? Stage::kBody : Stage::kSend;
  if (outcome.body_too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return {Stage::kBody, "the reply body is longer than the limit of " +
                              std::to_string(kMaxReplyBody) + " bytes"};
  }
  if (outcome.head_verdict == Verdict::kConflictingLengths) {
    return {Stage::kSend,
            "the reply head gives two different lengths in Content-Length"};
  }
  if (outcome.head_verdict == Verdict::kTrailersTooLarge) {
    return {Stage::kBody,
            "the trailer fields after the body are longer than the limit of " +
                std::to_string(kMaxTrailerBytes) + " bytes"};
  }
  if (outcome.expired == Deadlines::Expired::kBody) {
    return {Stage::kBody, "timed out: the body was not complete " +
                              duration_text(deadlines.phases().body) +
                              " after the reply head"};
  }
  if (code == CURLE_OPERATION_TIMEDOUT && deadlines.whole()) {
    return {stage, "timed out: the request's time-out of " +
                       duration_text(*deadlines.whole()) + " elapsed"};
  }
  // Without a time-out of the request's own, curl's time-out is the one for
  // name resolution and connecting, which belong to the wait for the head.
  if (outcome.expired == Deadlines::Expired::kHead ||
      code == CURLE_OPERATION_TIMEDOUT) {
    return {Stage::kSend, "timed out: no reply head within " +
                              duration_text(deadlines.phases().head)};
  }
  // libcurl refuses a line of the head longer than 100 KiB with no message
  // and its out-of-memory code, which would blame this machine, or from 8.6.0
  // on with its code for a field grown too large, which names nothing.
  bool line_refused = code == CURLE_OUT_OF_MEMORY;
#if LIBCURL_VERSION_NUM >= 0x080600
  line_refused = line_refused || code == CURLE_TOO_LARGE;
#endif
  if (line_refused && !outcome.head_arrived && outcome.curl_error.empty()) {
    return {Stage::kSend,
            "a line of the reply head is longer than 102400 bytes, or memory "
            "ran out"};
  }
  std::string cause = outcome.curl_error.empty()
                          ? curl_easy_strerror(code)
                          : masked_message(outcome.curl_error, outcome.proxy);
  // curl refuses a URL before it connects.
  return {code == CURLE_URL_MALFORMAT ? Stage::kBuild : stage,
          std::move(cause)};
}

}  // namespace

HttpFailure transfer_failure(const TransferOutcome& outcome,
                             const Deadlines& deadlines, const Url& url,
                             const std::string& url_text) {
  auto [stage, cause] = describe(outcome, deadlines, url);
  HttpFailure failure{stage, url_text, std::move(cause)};
  failure.fault = fault_of(outcome);
  failure.host = url.host;
  failure.port = effective_port(url);
  if (outcome.proxied) {
    failure.proxy = mask_password(outcome.proxy);
    failure.proxy_variable = outcome.proxy_variable;
  }
  if (failure.fault == Fault::kConnectTimeout ||
      failure.fault == Fault::kHeadTimeout ||
      outcome.lookup == NameLookup::Outcome::kPending) {
    failure.time_limit = deadlines.whole().value_or(deadlines.phases().head);
  } else if (failure.fault == Fault::kBodyTimeout) {
    failure.time_limit = deadlines.whole().value_or(deadlines.phases().body);
  }
  return failure;
}

}  // namespace vandrel
