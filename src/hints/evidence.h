// What the rules of the hints read (Evidence: the facts of a run and what
// follows from them), and the small words about a request that several of
// them share.
#ifndef VANDREL_HINTS_EVIDENCE_H_
#define VANDREL_HINTS_EVIDENCE_H_

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hints/run_facts.h"
#include "printer/prusa.h"

namespace vandrel {

// A hint's text, without "hint: "; none when the rule has nothing to say.
using Hint = std::optional<std::string>;

// A 401 or 403: the printer refused the key.
bool refused_key(const PrinterExchange& exchange);

// A status of 400 or above.
bool failed_status(const PrinterExchange& exchange);

// A status that is not 2xx.
bool unusual_status(const PrinterExchange& exchange);

// A status of 2xx: the printer took the request.
bool taken(const PrinterExchange& exchange);

// The request was answered, or failed, where a redirect led it.
bool redirected(const PrinterExchange& exchange);

// "404 Not Found", or "404" when the reply gave no reason.
std::string status_text(const PrinterExchange& exchange);

// Who gave the answer of `exchange`: through a proxy, it may be the proxy's.
std::string who_answered(const PrinterExchange& exchange);

// The status, and where it came from when that is not the printer.
std::string answer_text(const PrinterExchange& exchange);

// The first request of `facts` that `test` holds for, or nullptr.
template <typename Test>
const PrinterExchange* first_exchange(const RunFacts& facts, Test test) {
  const std::vector<PrinterExchange>& exchanges = facts.exchanges;
  const auto found = std::find_if(exchanges.begin(), exchanges.end(), test);
  return found == exchanges.end() ? nullptr : &*found;
}

// What the rules read: the facts of the run and what follows from them.
struct Evidence {
  // Reads `run_facts`, which must outlive it.
  explicit Evidence(const RunFacts& run_facts);

  const RunFacts& facts;
  std::string config;  // the configuration's path, as shown
  // The Error's failure, for the kind of Error that it is.
  const HttpFailure* http = nullptr;
  const FileFailure* file = nullptr;
  const JsonFailure* json = nullptr;
  const TomlFailure* toml = nullptr;
  // The last request (the one that failed, if one did), and load's upload,
  // the print request and info's storage request, where the command made
  // them.
  const PrinterExchange* last = nullptr;
  const PrinterExchange* upload = nullptr;
  const PrinterExchange* print = nullptr;
  const PrinterExchange* storage = nullptr;
  bool storage_api_missing = false;
  // What is wrong with the shape of ip_addr, when the run went wrong in a way
  // that it may explain.
  Hint address;
};

// The status request of info that gave no status report, if one did.
const PrinterExchange* not_a_status_report(const Evidence& evidence);

// load's upload got a status of 400 or above.
bool upload_refused(const Evidence& evidence);

// Where the upload's name went: above the hints, or elsewhere.
std::string the_name(const Evidence& evidence);

// True when the key `name` is `wanted` written another way: the same once
// ASCII letters are made lower case and "-" is taken for "_".
bool near_miss(std::string_view name, std::string_view wanted);

}  // namespace vandrel

#endif  // VANDREL_HINTS_EVIDENCE_H_
