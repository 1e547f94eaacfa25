// Which of curl's failures a person acts on differently, and the words for
// each; everything else keeps curl's own message.
#include "http/curl_failure.h"

#include <cerrno>
#include <utility>

#include "http/message.h"

namespace vandrel {
namespace {

using Fault = HttpFailure::Fault;
using Stage = HttpFailure::Stage;

// The cause of the failure, as far as a person acts on it differently; a
// cause that may be a proxy's is not told apart.
Fault fault_of(const TransferOutcome& outcome) {
  const CURLcode code = outcome.code;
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

// The stage and the words of the failure.
std::pair<Stage, std::string> describe(const TransferOutcome& outcome,
                                       const Deadlines& deadlines) {
  using Verdict = ReplyHeadReader::Verdict;
  const CURLcode code = outcome.code;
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
                              describe_duration(deadlines.phases().body) +
                              " after the reply head"};
  }
  if (code == CURLE_OPERATION_TIMEDOUT && deadlines.whole()) {
    return {stage, "timed out: the request's time-out of " +
                       describe_duration(*deadlines.whole()) + " elapsed"};
  }
  // Without a time-out of the request's own, curl's time-out is the one for
  // name resolution and connecting, which belong to the wait for the head.
  if (outcome.expired == Deadlines::Expired::kHead ||
      code == CURLE_OPERATION_TIMEDOUT) {
    return {Stage::kSend, "timed out: no reply head within " +
                              describe_duration(deadlines.phases().head)};
  }
  // libcurl refuses a line of the head longer than 100 KiB with its
  // out-of-memory code and no message, which would blame this machine.
  if (code == CURLE_OUT_OF_MEMORY && !outcome.head_arrived &&
      outcome.curl_error.empty()) {
    return {Stage::kSend,
            "a line of the reply head is longer than 102400 bytes, or memory "
            "ran out"};
  }
  std::string cause = outcome.curl_error.empty() ? curl_easy_strerror(code)
                                                 : outcome.curl_error;
  // curl refuses a URL before it connects.
  return {code == CURLE_URL_MALFORMAT ? Stage::kBuild : stage,
          std::move(cause)};
}

}  // namespace

HttpFailure transfer_failure(const TransferOutcome& outcome,
                             const Deadlines& deadlines, const Url& url,
                             const std::string& url_text) {
  auto [stage, cause] = describe(outcome, deadlines);
  HttpFailure failure{stage, url_text, std::move(cause)};
  failure.fault = fault_of(outcome);
  failure.host = url.host;
  failure.port = effective_port(url);
  if (failure.fault == Fault::kConnectTimeout ||
      failure.fault == Fault::kHeadTimeout) {
    failure.time_limit = deadlines.whole().value_or(deadlines.phases().head);
  } else if (failure.fault == Fault::kBodyTimeout) {
    failure.time_limit = deadlines.whole().value_or(deadlines.phases().body);
  }
  return failure;
}

}  // namespace vandrel
