// How a transfer's end (curl's code, errno, the phase reached) maps to the
// HttpFailure that the error line and the hints are made from.
#include "http/curl_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/password_mask.h"

namespace vandrel {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Expired = Deadlines::Expired;
using Fault = HttpFailure::Fault;
using Stage = HttpFailure::Stage;
using Verdict = ReplyHeadReader::Verdict;
using Lookup = NameLookup::Outcome;

constexpr const char* kUrl = "http://printer.local/api/printer";

Url printer_url(std::string scheme, std::optional<std::uint16_t> port) {
  Url url;
  url.scheme = std::move(scheme);
  url.host = "printer.local";
  url.port = port;
  url.path = "/api/printer";
  return url;
}

TransferOutcome ended(CURLcode code, std::string curl_error = "") {
  TransferOutcome outcome;
  outcome.code = code;
  outcome.curl_error = std::move(curl_error);
  return outcome;
}

TransferOutcome with_errno(TransferOutcome outcome, long os_error) {
  outcome.os_error = os_error;
  return outcome;
}

TransferOutcome connected(TransferOutcome outcome) {
  outcome.connected = true;
  return outcome;
}

TransferOutcome proxied(TransferOutcome outcome) {
  outcome.proxied = true;
  return outcome;
}

TransferOutcome head_arrived(TransferOutcome outcome) {
  outcome.connected = true;
  outcome.head_arrived = true;
  return outcome;
}

TransferOutcome expired(TransferOutcome outcome, Expired phase) {
  outcome.expired = phase;
  return outcome;
}

// How the client's own lookup of the host's name ended the transfer.
TransferOutcome looked_up(NameLookup::Outcome lookup,
                          std::string resolver_words = "",
                          CURLcode code = CURLE_COULDNT_RESOLVE_HOST) {
  TransferOutcome outcome = ended(code, std::move(resolver_words));
  outcome.lookup = lookup;
  return outcome;
}

TEST(CurlFailureTest, MapsTheEndOfATransfer) {
  const std::string refused = "Failed to connect to printer.local port 80";
  const std::string no_reply_head = "timed out: no reply head within 30 s";
  struct Case {
    const char* name;
    TransferOutcome outcome;
    std::optional<milliseconds> whole;  // the request's own time-out
    Stage stage;
    Fault fault;
    std::string cause;
    milliseconds time_limit{0};
  };
  // libcurl refuses a head line over its bound as a field grown too large
  // from 8.6.0 on, and as out of memory before.
#if LIBCURL_VERSION_NUM >= 0x080600
  const CURLcode kHeadLineRefused = CURLE_TOO_LARGE;
#else
  const CURLcode kHeadLineRefused = CURLE_OUT_OF_MEMORY;
#endif
  TransferOutcome too_large = ended(CURLE_WRITE_ERROR);
  too_large.body_too_large = true;
  TransferOutcome two_lengths = ended(CURLE_WRITE_ERROR);
  two_lengths.head_verdict = Verdict::kConflictingLengths;
  TransferOutcome trailers = head_arrived(ended(CURLE_WRITE_ERROR));
  trailers.head_verdict = Verdict::kTrailersTooLarge;
  const Case cases[] = {
      {"refused",
       with_errno(ended(CURLE_COULDNT_CONNECT, refused), ECONNREFUSED),
       std::nullopt, Stage::kSend, Fault::kConnectionRefused, refused},
      {"host unreachable",
       with_errno(ended(CURLE_COULDNT_CONNECT, refused), EHOSTUNREACH),
       std::nullopt, Stage::kSend, Fault::kNoRoute, refused},
      {"network unreachable",
       with_errno(ended(CURLE_COULDNT_CONNECT, refused), ENETUNREACH),
       std::nullopt, Stage::kSend, Fault::kNoRoute, refused},
      {"the system's connect time-out",
       with_errno(ended(CURLE_COULDNT_CONNECT, refused), ETIMEDOUT),
       std::nullopt, Stage::kSend, Fault::kConnectTimeout, refused,
       seconds(30)},
      {"another errno",
       with_errno(ended(CURLE_COULDNT_CONNECT, refused), EACCES), std::nullopt,
       Stage::kSend, Fault::kOther, refused},
      // Through a proxy the refusal may be the proxy's.
      {"refused, proxied",
       proxied(with_errno(ended(CURLE_COULDNT_CONNECT, refused), ECONNREFUSED)),
       std::nullopt, Stage::kSend, Fault::kOther, refused},
      {"no such name", ended(CURLE_COULDNT_RESOLVE_HOST, "no name"),
       std::nullopt, Stage::kSend, Fault::kNameNotResolved, "no name"},
      {"no such name, proxied",
       proxied(ended(CURLE_COULDNT_RESOLVE_HOST, "no name")), std::nullopt,
       Stage::kSend, Fault::kOther, "no name"},
      // curl's own time-out bounds resolving and connecting.
      {"curl's time-out while connecting",
       ended(CURLE_OPERATION_TIMEDOUT, "curl's words"), std::nullopt,
       Stage::kSend, Fault::kConnectTimeout, no_reply_head, seconds(30)},
      {"curl's time-out through a proxy",
       proxied(ended(CURLE_OPERATION_TIMEDOUT)), std::nullopt, Stage::kSend,
       Fault::kOther, no_reply_head},
      {"the head's phase ran out",
       expired(connected(ended(CURLE_ABORTED_BY_CALLBACK)), Expired::kHead),
       std::nullopt, Stage::kSend, Fault::kHeadTimeout, no_reply_head,
       seconds(30)},
      {"the body's phase ran out",
       expired(head_arrived(ended(CURLE_ABORTED_BY_CALLBACK)), Expired::kBody),
       std::nullopt, Stage::kBody, Fault::kBodyTimeout,
       "timed out: the body was not complete 30 s after the reply head",
       seconds(30)},
      {"the request's own time-out before the head",
       connected(ended(CURLE_OPERATION_TIMEDOUT)), seconds(60), Stage::kSend,
       Fault::kHeadTimeout, "timed out: the request's time-out of 60 s elapsed",
       seconds(60)},
      {"the request's own time-out in the body",
       head_arrived(ended(CURLE_OPERATION_TIMEDOUT)), seconds(60), Stage::kBody,
       Fault::kBodyTimeout, "timed out: the request's time-out of 60 s elapsed",
       seconds(60)},
      {"the body past the cap", too_large, std::nullopt, Stage::kBody,
       Fault::kOther,
       "the reply body is longer than the limit of 67108864 bytes"},
      {"curl's own size bound", ended(CURLE_FILESIZE_EXCEEDED), std::nullopt,
       Stage::kBody, Fault::kOther,
       "the reply body is longer than the limit of 67108864 bytes"},
      {"two lengths", two_lengths, std::nullopt, Stage::kSend, Fault::kOther,
       "the reply head gives two different lengths in Content-Length"},
      {"trailers", trailers, std::nullopt, Stage::kBody, Fault::kOther,
       "the trailer fields after the body are longer than the limit of 307200 "
       "bytes"},
      {"a head line past curl's bound", ended(CURLE_OUT_OF_MEMORY),
       std::nullopt, Stage::kSend, Fault::kOther,
       "a line of the reply head is longer than 102400 bytes, or memory ran "
       "out"},
      {"a head line past curl's bound, its code of this version",
       ended(kHeadLineRefused), std::nullopt, Stage::kSend, Fault::kOther,
       "a line of the reply head is longer than 102400 bytes, or memory ran "
       "out"},
      {"the same code with curl's words", ended(kHeadLineRefused, "words"),
       std::nullopt, Stage::kSend, Fault::kOther, "words"},
      {"out of memory with curl's words", ended(CURLE_OUT_OF_MEMORY, "words"),
       std::nullopt, Stage::kSend, Fault::kOther, "words"},
      {"a URL that curl refuses", ended(CURLE_URL_MALFORMAT, "bad URL"),
       std::nullopt, Stage::kBuild, Fault::kOther, "bad URL"},
      {"lost in the body", head_arrived(ended(CURLE_RECV_ERROR, "lost")),
       std::nullopt, Stage::kBody, Fault::kOther, "lost"},
      // The client's own lookup of the name, and what the resolver said.
      {"no such name", looked_up(Lookup::kNoSuchName), std::nullopt,
       Stage::kSend, Fault::kNameNotResolved,
       "Could not resolve host: printer.local"},
      {"no name server answered", looked_up(Lookup::kNoAnswer), std::nullopt,
       Stage::kSend, Fault::kNameServerSilent,
       "Could not resolve host: printer.local"},
      {"a name server answered with a failure",
       looked_up(Lookup::kServerFailed), std::nullopt, Stage::kSend,
       Fault::kNameServerFailed, "Could not resolve host: printer.local"},
      {"the resolver failed otherwise", looked_up(Lookup::kFailed, "its words"),
       std::nullopt, Stage::kSend, Fault::kNameNotResolved,
       "Could not resolve host: printer.local (its words)"},
      {"the head's phase ran out while looking up",
       expired(looked_up(Lookup::kPending, "", CURLE_OPERATION_TIMEDOUT),
               Expired::kHead),
       std::nullopt, Stage::kSend, Fault::kNameServerSilent, no_reply_head,
       seconds(30)},
      {"the request's own time-out ran out while looking up",
       looked_up(Lookup::kPending, "", CURLE_OPERATION_TIMEDOUT), seconds(60),
       Stage::kSend, Fault::kNameServerSilent,
       "timed out: the request's time-out of 60 s elapsed", seconds(60)},
  };
  const Url url = printer_url("http", std::nullopt);
  for (const Case& c : cases) {
    const Deadlines deadlines({seconds(30), seconds(30)}, c.whole,
                              Deadlines::Clock::time_point{});
    const HttpFailure failure =
        transfer_failure(c.outcome, deadlines, url, kUrl);
    EXPECT_EQ(failure.stage, c.stage) << c.name;
    EXPECT_EQ(failure.fault, c.fault) << c.name;
    EXPECT_EQ(failure.cause, c.cause) << c.name;
    EXPECT_EQ(failure.time_limit, c.time_limit) << c.name;
    EXPECT_EQ(failure.url, kUrl) << c.name;
    EXPECT_EQ(failure.host, "printer.local") << c.name;
    EXPECT_EQ(failure.port, 80) << c.name;
  }
}

TEST(CurlFailureTest, CurlsWordsKeepNoPassword) {
  struct Case {
    std::string proxy;
    std::string curl_error;
    std::string cause;
  };
  const Case cases[] = {
      {"http://user:proxysecret@bad host:3128",
       "Unsupported proxy syntax in 'http://user:proxysecret@bad host:3128'",
       "Unsupported proxy syntax in 'http://user:***@bad host:3128'"},
      {"user:proxy secret@bad:1", "syntax in 'user:proxy secret@bad:1': x",
       "syntax in 'user:***@bad:1': x"},
      {"", "redirect to http://name:pw@host/x and https://a:b@c failed",
       "redirect to http://name:***@host/x and https://a:***@c failed"},
      {"", "(socks9://u:p@h:1)", "(socks9://u:***@h:1)"},
      {"http://proxy:3128", "Failed to connect to proxy port 3128",
       "Failed to connect to proxy port 3128"},
      {"", "see http://host/a and http://user@host/",
       "see http://host/a and http://user@host/"},
  };
  const Deadlines deadlines({}, std::nullopt, Deadlines::Clock::time_point{});
  const Url url = printer_url("http", std::nullopt);
  for (const Case& c : cases) {
    TransferOutcome outcome =
        proxied(ended(CURLE_COULDNT_RESOLVE_PROXY, c.curl_error));
    outcome.proxy = c.proxy;
    outcome.proxy_variable = "HTTP_PROXY";
    const HttpFailure failure = transfer_failure(outcome, deadlines, url, kUrl);
    EXPECT_EQ(failure.cause, c.cause) << c.curl_error;
    // The proxy is named, without its password, with its variable.
    EXPECT_EQ(failure.proxy, mask_password(c.proxy)) << c.curl_error;
    EXPECT_EQ(failure.proxy_variable, "HTTP_PROXY") << c.curl_error;
    EXPECT_EQ(failure.to_string().find("secret"), std::string::npos);
  }
}

TEST(CurlFailureTest, WithoutCurlsWordsTheCodeIsDescribed) {
  const Deadlines deadlines({}, std::nullopt, Deadlines::Clock::time_point{});
  const Url url = printer_url("https", 8443);
  const HttpFailure failure = transfer_failure(
      head_arrived(ended(CURLE_RECV_ERROR)), deadlines, url, "https://x/");
  EXPECT_FALSE(failure.cause.empty());
  EXPECT_EQ(failure.port, 8443);
}

}  // namespace
}  // namespace vandrel
