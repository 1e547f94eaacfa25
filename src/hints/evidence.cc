// Evidence: the facts read once for every rule; the words about a request.
#include "hints/evidence.h"

#include "base/ascii.h"
#include "base/utf8.h"
#include "hints/address_hint.h"
#include "hints/shown_text.h"

namespace vandrel {
namespace {

// A reason phrase longer than this is cut: it is the printer's text.
constexpr std::size_t kLongestReason = 40;

// The first request of `facts` made for `purpose`, or nullptr.
const PrinterExchange* exchange_for(const RunFacts& facts, Purpose purpose) {
  return first_exchange(facts, [purpose](const PrinterExchange& exchange) {
    return exchange.purpose == purpose;
  });
}

}  // namespace

bool refused_key(const PrinterExchange& exchange) {
  return exchange.status == 401 || exchange.status == 403;
}

bool failed_status(const PrinterExchange& exchange) {
  return exchange.status && *exchange.status >= 400;
}

bool unusual_status(const PrinterExchange& exchange) {
  return exchange.status && (*exchange.status < 200 || *exchange.status >= 300);
}

bool taken(const PrinterExchange& exchange) {
  return exchange.status && *exchange.status / 100 == 2;
}

bool redirected(const PrinterExchange& exchange) {
  return !exchange.redirected_to.empty();
}

// "404 Not Found", or "404" when the reply gave no reason.
std::string status_text(const PrinterExchange& exchange) {
  std::string text = std::to_string(exchange.status.value_or(0));
  if (!exchange.reason.empty())
    text += " " + shown(utf8_prefix_within(exchange.reason, kLongestReason));
  return text;
}

// Who gave the answer of `exchange`: through a proxy, it may be the proxy's.
std::string who_answered(const PrinterExchange& exchange) {
  return exchange.proxy.empty() ? "the printer"
                                : "the proxy, or the printer behind it,";
}

// The status, and where it came from when that is not the printer.
std::string answer_text(const PrinterExchange& exchange) {
  if (!redirected(exchange)) return status_text(exchange);
  return status_text(exchange) + " from " +
         shown_address(exchange.redirected_to) + " after a redirect";
}

Evidence::Evidence(const RunFacts& run_facts) : facts(run_facts) {
  const std::vector<PrinterExchange>& exchanges = facts.exchanges;
  config = shown(facts.config_path);
  if (facts.error != nullptr) {
    http = facts.error->http_failure();
    file = facts.error->file_failure();
    json = facts.error->json_failure();
    toml = facts.error->toml_failure();
  }
  if (!exchanges.empty()) last = &exchanges.back();
  upload = exchange_for(facts, Purpose::kUpload);
  print = exchange_for(facts, Purpose::kPrint);
  storage = exchange_for(facts, Purpose::kStorage);
  // The status came as a report, from this very address, and the storages
  // got a 404: the printer lacks the API that lists them.
  const PrinterExchange* status = exchange_for(facts, Purpose::kStatus);
  storage_api_missing = status != nullptr && storage != nullptr &&
                        taken(*status) && !redirected(*status) &&
                        storage->status == 404 && !redirected(*storage) &&
                        storage->proxy.empty();
  const bool troubled =
      http != nullptr || json != nullptr ||
      std::any_of(exchanges.begin(), exchanges.end(), unusual_status);
  if (facts.printer && troubled) address = address_hint(facts.printer->ip_addr);
}

// The status request of info that gave no status report, if one did.
const PrinterExchange* not_a_status_report(const Evidence& evidence) {
  if (evidence.json == nullptr || evidence.last == nullptr ||
      evidence.storage_api_missing)
    return nullptr;
  return unusual_status(*evidence.last) && !refused_key(*evidence.last)
             ? evidence.last
             : nullptr;
}

bool upload_refused(const Evidence& evidence) {
  return evidence.upload != nullptr && failed_status(*evidence.upload);
}

// Where the upload's name went: above the hints, or elsewhere.
std::string the_name(const Evidence& evidence) {
  return evidence.facts.output_above ? "the name printed above"
                                     : "the name written to standard output";
}

bool near_miss(std::string_view name, std::string_view wanted) {
  const auto plain = [](char c) { return c == '-' ? '_' : ascii_lower(c); };
  return name.size() == wanted.size() &&
         std::equal(name.begin(), name.end(), wanted.begin(),
                    [&plain](char a, char b) { return plain(a) == plain(b); });
}

}  // namespace vandrel
