// hints_for: a table of rules in the order in which their hints are shown,
// each reading the facts of the run (and what follows from them) and giving
// one hint or none. A new hint is one more rule.
#include "hints/hints.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/ascii.h"
#include "base/escape.h"
#include "base/password_mask.h"
#include "base/shown_units.h"
#include "base/utf8.h"
#include "hints/address_hint.h"
#include "hints/shown_text.h"

namespace vandrel {
namespace {

using Fault = HttpFailure::Fault;
using Hint = std::optional<std::string>;

// A reason phrase longer than this is cut: it is the printer's text.
constexpr std::size_t kLongestReason = 40;

// `path` in $'...', which bash, zsh and ksh read back as the same bytes: each
// byte of a character that a terminal would act on, or that is not UTF-8, as
// \xHH; a quote and a backslash escaped; everything else as it is.
std::string ansi_c_quoted(std::string_view path) {
  std::string quoted = "$'";
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t length =
        std::max<std::size_t>(1, utf8_sequence_length(path, at));
    const std::string_view character = path.substr(at, length);
    at += length;
    if (character == "'" || character == "\\") {
      quoted += "\\" + std::string(character);
    } else if (escape_controls(character) == character) {
      quoted += character;
    } else {
      for (const char byte : character) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x",
                      static_cast<unsigned char>(byte));
        quoted += escape;
      }
    }
  }
  return quoted + "'";
}

// `path` as a shell word, quoted when it holds more than the characters that
// a shell takes as they are: in single quotes, or in $'...' when it holds
// what a terminal would act on, which single quotes would show as it is.
std::string shell_word(std::string_view path) {
  const bool plain =
      !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return is_ascii_alphanumeric(c) ||
               std::string_view("_-./,:+=@%").find(c) != std::string_view::npos;
      });
  if (plain) return std::string(path);
  if (escape_controls(path) != path) return ansi_c_quoted(path);
  std::string quoted = "'";
  for (const char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

bool refused_key(const PrinterExchange& exchange) {
  return exchange.status == 401 || exchange.status == 403;
}

bool failed_status(const PrinterExchange& exchange) {
  return exchange.status && *exchange.status >= 400;
}

bool unusual_status(const PrinterExchange& exchange) {
  return exchange.status && (*exchange.status < 200 || *exchange.status >= 300);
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

// The first request of `facts` made for `purpose`, or nullptr.
const PrinterExchange* exchange_for(const RunFacts& facts, Purpose purpose) {
  const auto found =
      std::find_if(facts.exchanges.begin(), facts.exchanges.end(),
                   [purpose](const PrinterExchange& exchange) {
                     return exchange.purpose == purpose;
                   });
  return found == facts.exchanges.end() ? nullptr : &*found;
}

// What the rules read: the facts of the run and what follows from them.
struct Evidence {
  explicit Evidence(const RunFacts& run_facts) : facts(run_facts) {
    const std::vector<PrinterExchange>& exchanges = facts.exchanges;
    config = shown(facts.config_path);
    if (facts.error != nullptr) {
      http = facts.error->http_failure();
      file = facts.error->file_failure();
      json_failed = facts.error->json_failure() != nullptr;
      toml_failed = facts.error->toml_failure() != nullptr;
    }
    if (!exchanges.empty()) last = &exchanges.back();
    upload = exchange_for(facts, Purpose::kUpload);
    print = exchange_for(facts, Purpose::kPrint);
    // The status came as a report, from this very address, and the storages
    // got a 404: the printer lacks the API that lists them.
    const PrinterExchange* status = exchange_for(facts, Purpose::kStatus);
    const PrinterExchange* storage = exchange_for(facts, Purpose::kStorage);
    storage_api_missing = status != nullptr && storage != nullptr &&
                          status->status && *status->status / 100 == 2 &&
                          !redirected(*status) && storage->status == 404 &&
                          !redirected(*storage) && storage->proxy.empty();
    const bool troubled =
        http != nullptr || json_failed ||
        std::any_of(exchanges.begin(), exchanges.end(), unusual_status);
    if (facts.printer && troubled)
      address = address_hint(facts.printer->ip_addr);
  }

  const RunFacts& facts;
  std::string config;                 // the configuration's path, as shown
  const HttpFailure* http = nullptr;  // the Error's, when it is an HttpError
  const FileFailure* file = nullptr;  // the Error's, when it is a FileError
  bool json_failed = false;
  bool toml_failed = false;
  // The last request (the one that failed, if one did), and load's upload
  // and the print request, where the command made them.
  const PrinterExchange* last = nullptr;
  const PrinterExchange* upload = nullptr;
  const PrinterExchange* print = nullptr;
  bool storage_api_missing = false;
  // What is wrong with the shape of ip_addr, when the run went wrong in a way
  // that it may explain.
  Hint address;
};

// The first request that `test` holds for, or nullptr.
template <typename Test>
const PrinterExchange* first_exchange(const Evidence& evidence, Test test) {
  const std::vector<PrinterExchange>& exchanges = evidence.facts.exchanges;
  const auto found = std::find_if(exchanges.begin(), exchanges.end(), test);
  return found == exchanges.end() ? nullptr : &*found;
}

// The status request of info that gave no status report, if one did.
const PrinterExchange* not_a_status_report(const Evidence& evidence) {
  if (!evidence.json_failed || evidence.last == nullptr ||
      evidence.storage_api_missing)
    return nullptr;
  return unusual_status(*evidence.last) && !refused_key(*evidence.last)
             ? evidence.last
             : nullptr;
}

bool asks_for_digest(const PrinterExchange& exchange) {
  const std::vector<std::string>& schemes = exchange.authenticate_schemes;
  return exchange.status == 401 &&
         std::find(schemes.begin(), schemes.end(), "digest") != schemes.end();
}

Hint key_refused(const Evidence& evidence) {
  const PrinterExchange* refused =
      first_exchange(evidence, [](const PrinterExchange& exchange) {
        return refused_key(exchange) && !redirected(exchange);
      });
  if (refused == nullptr) return std::nullopt;
  if (asks_for_digest(*refused)) {
    return "the printer asks for HTTP Digest authentication (" +
           status_text(*refused) +
           "), which vandrel does not answer: vandrel sends the API key in "
           "X-Api-Key (and Basic authorization from user information in "
           "ip_addr), so give the printer's API key in api_key in " +
           evidence.config + "; a printer set to Digest-only access refuses it";
  }
  return "the printer refused the API key (" + status_text(*refused) +
         "): check api_key in " + evidence.config;
}

// A refusal from where a redirect led is not about the key: it went to the
// printer's own origin only.
Hint refused_after_redirect(const Evidence& evidence) {
  const PrinterExchange* refused =
      first_exchange(evidence, [](const PrinterExchange& exchange) {
        return refused_key(exchange) && redirected(exchange);
      });
  if (refused == nullptr) return std::nullopt;
  return "the printer redirected " + shown(refused->path) + " to " +
         shown_address(refused->redirected_to) + ", which refused it (" +
         status_text(*refused) +
         "): the API key goes to the printer's address only, never where a "
         "redirect leads";
}

Hint address_shape(const Evidence& evidence) { return evidence.address; }

// Names ending in ".local" are answered by multicast DNS, not by the name
// servers.
bool is_multicast_dns_name(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  return host.size() > 6 &&
         equals_ignoring_ascii_case(host.substr(host.size() - 6), ".local");
}

Hint connection_fault(const Evidence& evidence) {
  if (evidence.http == nullptr || evidence.address ||
      evidence.last == nullptr || redirected(*evidence.last) ||
      !evidence.http->proxy.empty())
    return std::nullopt;
  const HttpFailure& failure = *evidence.http;
  const std::string host = shown(failure.host);
  const std::string address = host + ":" + std::to_string(failure.port);
  const std::string bound = duration_text(failure.time_limit);
  switch (failure.fault) {
    case Fault::kConnectionRefused:
      return "nothing listens at " + address + ": check ip_addr in " +
             evidence.config + ", and that the printer is on";
    case Fault::kNameNotResolved:
      if (is_multicast_dns_name(failure.host)) {
        return "the name " + host +
               " does not resolve: names ending in .local are answered by "
               "multicast DNS, which this machine's name service may lack "
               "(no mdns entry on the hosts line of /etc/nsswitch.conf, say); "
               "or give the printer's IP address in " +
               evidence.config;
      }
      return "the name " + host + " does not resolve: check ip_addr in " +
             evidence.config + ", or give the printer's IP address";
    case Fault::kNameServerSilent:
      return "no name server answered for " + host +
             ": check this machine's network and name servers, or give the "
             "printer's IP address in " +
             evidence.config;
    case Fault::kNameServerFailed:
      return "the name server failed to look up " + host +
             " (it answered with a failure, or refused): try again later, "
             "check this machine's name servers, or give the printer's IP "
             "address in " +
             evidence.config;
    case Fault::kNoRoute:
      return "no route to " + host +
             ": this machine has no network path to it; check ip_addr in " +
             evidence.config;
    case Fault::kConnectTimeout:
      return "no answer from " + address + " within " + bound +
             " while connecting: check that the printer is on and on this "
             "network";
    case Fault::kHeadTimeout:
      if (evidence.last == evidence.upload) {
        const std::string not_taken = "connected to " + address +
                                      ", but the upload was not taken and "
                                      "answered within " +
                                      bound;
        // The printer took part of the file at a rate that was measured: the
        // link was the bound.
        const UploadMeasure& measured = evidence.facts.upload;
        if (measured.rate && *measured.rate > 0 &&
            measured.taken < measured.size) {
          const double fits =
              *measured.rate *
              std::chrono::duration<double>(failure.time_limit).count();
          return not_taken + ": the printer took it at " +
                 rate_text(*measured.rate) + ", at which a file of at most " +
                 size_text(fits) + " fits within " + bound;
        }
        return not_taken +
               ": the link is too slow for a file this large, or the printer "
               "is busy";
      }
      return "connected to " + address + ", but no reply came within " + bound +
             ": the printer may be busy; try again";
    case Fault::kBodyTimeout:
      return "the printer's reply began, but did not end within " + bound;
    case Fault::kOther:
      break;
  }
  return std::nullopt;
}

// A failure where a redirect led: the address there is not the
// configuration's, so the hint names the redirect and what happened there.
Hint redirect_fault(const Evidence& evidence) {
  if (evidence.http == nullptr || evidence.last == nullptr ||
      !redirected(*evidence.last))
    return std::nullopt;
  const HttpFailure& failure = *evidence.http;
  const std::string host = shown(failure.host);
  const std::string address = host + ":" + std::to_string(failure.port);
  const std::string bound = duration_text(failure.time_limit);
  std::string what;
  switch (failure.fault) {
    case Fault::kConnectionRefused:
      what = "nothing listens at " + address;
      break;
    case Fault::kNameNotResolved:
      what = "the name " + host + " does not resolve";
      break;
    case Fault::kNameServerSilent:
      what = "no name server answered for " + host;
      break;
    case Fault::kNameServerFailed:
      what = "the name server failed to look up " + host;
      break;
    case Fault::kNoRoute:
      what = "this machine has no route to " + host;
      break;
    case Fault::kConnectTimeout:
      what = "no answer came from " + address + " within " + bound +
             " while connecting";
      break;
    case Fault::kHeadTimeout:
      what = "no reply came from " + address + " within " + bound;
      break;
    case Fault::kBodyTimeout:
      what = "the reply from there did not end within " + bound;
      break;
    case Fault::kOther:
      return std::nullopt;
  }
  return "the printer redirected " + shown(evidence.last->path) + " to " +
         shown_address(evidence.last->redirected_to) + ", and " + what;
}

Hint status_reply(const Evidence& evidence) {
  const PrinterExchange* reply = not_a_status_report(evidence);
  if (reply == nullptr) return std::nullopt;
  if (redirected(*reply)) {
    return "the printer redirected " + shown(reply->path) + " to " +
           shown_address(reply->redirected_to) + ", which answered " +
           status_text(*reply) + ", not a status report";
  }
  return who_answered(*reply) + " answered " + status_text(*reply) + " to " +
         shown(reply->path) + ", not a status report";
}

// A report of the right kind whose shape differs from what vandrel reads:
// the member that is missing, a near miss of its name, or what is there.
Hint report_shape(const Evidence& evidence) {
  const JsonFailure* json = evidence.facts.error != nullptr
                                ? evidence.facts.error->json_failure()
                                : nullptr;
  const PrinterExchange* reply = evidence.last;
  if (json == nullptr || json->missing.empty() || reply == nullptr ||
      !reply->status || *reply->status / 100 != 2)
    return std::nullopt;
  const std::string report = reply->purpose == Purpose::kStorage
                                 ? "the printer's storage list"
                                 : "the printer's status report";
  const std::string place =
      json->missing_in.empty() ? "" : shown(json->missing_in);
  // The names that differ in "_" for "-" or in case only.
  const auto plain = [](std::string_view name) {
    std::string text = ascii_lower(name);
    std::replace(text.begin(), text.end(), '_', '-');
    return text;
  };
  for (const std::string& key : json->keys_there) {
    if (key != json->missing && plain(key) == plain(json->missing)) {
      return report + " has " + (place.empty() ? "" : place + ".") +
             shown(key) + " where vandrel reads " + shown(json->missing);
    }
  }
  std::string there;
  for (std::size_t i = 0; i < json->keys_there.size(); ++i) {
    if (i > 0) there += i + 1 == json->keys_there.size() ? " and " : ", ";
    there += shown(json->keys_there[i]);
  }
  return report + " has no " + shown(json->missing) +
         (place.empty() ? "" : " in " + place) +
         ", which vandrel reads: " + (place.empty() ? "the reply" : place) +
         " holds " + (there.empty() ? "nothing" : there);
}

// The status answered at the printer's address, the storage API not: a
// firmware without it, which load needs too.
Hint storage_api_missing(const Evidence& evidence) {
  if (!evidence.storage_api_missing) return std::nullopt;
  const PrinterExchange& storage =
      *exchange_for(evidence.facts, Purpose::kStorage);
  return "this printer answers its status, but not the storage API (" +
         status_text(storage) + " to " + shown(storage.path) +
         "), which load needs too: its firmware may lack the upload-by-put "
         "capability, which an update of the firmware may bring";
}

// Storages that the printer lists as unable to take a file now.
Hint storages_unavailable(const Evidence& evidence) {
  std::string hint;
  for (const Storage& storage : evidence.facts.storages) {
    const bool unavailable = storage.available == false;
    const bool read_only = storage.read_only == true;
    if (!unavailable && !read_only) continue;
    if (!hint.empty()) hint += "; ";
    hint += "the printer's storage " + shown(storage.name) + " (" +
            shown(storage.path) + ") is " +
            (unavailable && read_only ? "not available and read-only"
             : unavailable            ? "not available"
                                      : "read-only") +
            ", so it cannot take an upload now";
  }
  if (hint.empty()) return std::nullopt;
  return hint;
}

Hint not_found_advice(const Evidence& evidence) {
  const PrinterExchange* reply = not_a_status_report(evidence);
  if (reply == nullptr || reply->status != 404 || redirected(*reply) ||
      evidence.address || !reply->proxy.empty())
    return std::nullopt;
  return "a 404 means that what answers at ip_addr does not serve the "
         "printer's API there: check that ip_addr is the printer's address, "
         "with no path";
}

// A request through a proxy that failed, or got an answer that is not the
// printer's good one, may have gone wrong at the proxy, and the printer is
// not to blame: the variable that chose the proxy is what to look at.
Hint through_proxy(const Evidence& evidence) {
  const PrinterExchange* last = evidence.last;
  if (last == nullptr || last->proxy.empty() ||
      (evidence.http == nullptr && !evidence.json_failed &&
       !unusual_status(*last)))
    return std::nullopt;
  const std::string& variable = last->proxy_variable;
  const std::string host =
      last->host.empty() ? "the printer's host" : shown(last->host);
  return "the request went through the proxy " + shown_address(last->proxy) +
         " that " + variable +
         " names, so the proxy may have failed it: to reach the printer "
         "directly, add " +
         host + " to no_proxy, or unset " + variable;
}

bool upload_refused(const Evidence& evidence) {
  return evidence.upload != nullptr && failed_status(*evidence.upload);
}

// Where the upload's name went: above the hints, or elsewhere.
std::string the_name(const Evidence& evidence) {
  return evidence.facts.output_above ? "the name printed above"
                                     : "the name written to standard output";
}

Hint file_not_stored(const Evidence& evidence) {
  if (!upload_refused(evidence)) return std::nullopt;
  return "the printer did not store the file (" +
         answer_text(*evidence.upload) + "): " + the_name(evidence) +
         " is not on the printer";
}

// Each upload goes under a new random name, which no file on the printer has:
// its conflict is with something else, most often an upload that the printer
// is still taking in after it was cut short.
Hint upload_conflict(const Evidence& evidence) {
  if (evidence.upload == nullptr || evidence.upload->status != 409 ||
      redirected(*evidence.upload))
    return std::nullopt;
  return "each upload goes under a new name, so this 409 is not about the "
         "name: the printer may still be finishing an earlier upload (one "
         "cut short, say); try again in a few seconds";
}

// A 404 to the upload, whose path the printer's API always has: no USB
// storage to put it on.
Hint no_usb_storage(const Evidence& evidence) {
  const PrinterExchange* upload = evidence.upload;
  if (upload == nullptr || upload->status != 404 || redirected(*upload) ||
      evidence.address)
    return std::nullopt;
  return "a 404 to the upload means that the printer has no USB storage to "
         "store the file on: is a USB drive in the printer?";
}

Hint print_not_started(const Evidence& evidence) {
  if (upload_refused(evidence) || evidence.print == nullptr ||
      !failed_status(*evidence.print))
    return std::nullopt;
  // The printer's API answers 409 to a print while another one runs.
  const std::string busy =
      evidence.print->status == 409 && !redirected(*evidence.print)
          ? ": a print job is already running; start this one when it has "
            "ended"
          : "";
  if (evidence.upload != nullptr) {
    return "the file is stored, but the printer did not start printing it (" +
           answer_text(*evidence.print) + ")" + busy;
  }
  return "the printer did not start the print (" +
         answer_text(*evidence.print) + ")" + busy;
}

// The file extensions of print files, in lower case.
constexpr std::string_view kPrintFileExtensions[] = {
    ".gcode", ".bgcode", ".gco", ".gc", ".g", ".ngc"};

bool named_as_print_file(std::string_view path) {
  const std::string lower =
      ascii_lower(path.substr(path.find_last_of('/') + 1));
  return std::any_of(
      std::begin(kPrintFileExtensions), std::end(kPrintFileExtensions),
      [&lower](std::string_view extension) {
        return lower.size() > extension.size() && lower.ends_with(extension);
      });
}

// A configuration that is no TOML, because it is the print file: given in
// the place of the configuration, or named as one.
Hint files_swapped(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  if (facts.printer || !evidence.toml_failed) return std::nullopt;
  const char* what_to_do =
      facts.upload_path
          ? ": -p takes the configuration, and load the file to upload"
          : ": -p takes the configuration file";
  if (facts.upload_is_config && facts.upload_path) {
    return "the file to upload, " + shown(*facts.upload_path) +
           ", is a configuration, and the configuration file " +
           evidence.config + " is not" + what_to_do;
  }
  if (named_as_print_file(facts.config_path)) {
    return "the configuration file " + evidence.config +
           " is named as a print file" + what_to_do;
  }
  return std::nullopt;
}

// load of a configuration: its key went to the printer in the file's bytes,
// and is kept there when the printer stored the file.
Hint config_uploaded(const Evidence& evidence) {
  if (!evidence.facts.upload_holds_key || evidence.upload == nullptr ||
      !evidence.upload->status || !evidence.facts.upload_path)
    return std::nullopt;
  const std::string path = shown(*evidence.facts.upload_path);
  if (failed_status(*evidence.upload)) {
    return "the file uploaded, " + path +
           ", is a configuration, and its API key went to the printer in it, "
           "though the printer did not store it: load takes the file to print";
  }
  return "the file uploaded, " + path +
         ", is a configuration, and the printer now stores it with its API "
         "key under " +
         the_name(evidence) +
         ": delete it there, and give load the file to print";
}

// The byte of the key that no header carries, named and escaped: never the
// key itself.
std::string control_name(char byte) {
  const std::string code = escape_controls(std::string_view(&byte, 1));
  switch (byte) {
    case '\n':
      return "a line feed (" + code + ")";
    case '\r':
      return "a carriage return (" + code + ")";
    case '\x1b':
      return "an escape (" + code + ")";
    case '\x7f':
      return "a delete (" + code + ")";
    default:
      return "a control character (" + code + ")";
  }
}

Hint unsendable_key(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  if (!facts.printer || !facts.printer->key_control || evidence.http == nullptr)
    return std::nullopt;
  const KeyControl& control = *facts.printer->key_control;
  std::string hint = "api_key holds " + control_name(control.byte) +
                     (control.at_end ? " at its end" : "") +
                     ", which no request header can carry: remove it from "
                     "api_key in " +
                     evidence.config;
  if (control.byte == '\n' && control.at_end)
    hint += " (a \"\"\" string keeps the line feed before its closing quotes)";
  return hint;
}

Hint file_failed(const Evidence& evidence) {
  if (evidence.file == nullptr ||
      evidence.file->source == FileFailure::Source::kRandomSource)
    return std::nullopt;
  const int os_error = evidence.file->os_error;
  if (!evidence.facts.printer) {
    if (os_error == ENOENT) {
      return "there is no configuration file at " + evidence.config +
             " (the path given to -p)";
    }
    if (os_error == 0) {
      return "the configuration file " + evidence.config +
             " is not UTF-8 text: -p takes the configuration, and load the "
             "file to upload";
    }
    return "the file that could not be read is the configuration file " +
           evidence.config + " (given to -p)";
  }
  if (!evidence.facts.upload_path) return std::nullopt;
  const std::string path = shown(*evidence.facts.upload_path);
  if (os_error == ENOENT && *evidence.facts.upload_path == "-") {
    return "there is no file named - here: load takes a path, and standard "
           "input is the file /dev/stdin (load /dev/stdin < part.bgcode)";
  }
  if (os_error == ENOENT) return "there is no file to upload at " + path;
  return "the file that failed is the file to upload, " + path;
}

// The configuration names another model, which vandrel refuses.
Hint model_refused(const Evidence& evidence) {
  const std::optional<ConfiguredPrinter>& printer = evidence.facts.printer;
  if (!printer || printer->model == kAcceptedModel) return std::nullopt;
  return evidence.config + " names the model \"" + shown(printer->model) +
         "\", and vandrel operates the model " + std::string(kAcceptedModel) +
         " only: write model = \"" + std::string(kAcceptedModel) + "\"";
}

Hint key_is_placeholder(const Evidence& evidence) {
  const std::optional<ConfiguredPrinter>& printer = evidence.facts.printer;
  if (!printer || !printer->key_is_placeholder) return std::nullopt;
  return "api_key in " + evidence.config +
         " is the example configuration's placeholder: write the printer's "
         "API key there, as its network settings show it";
}

// Where a TOML failure is, and what the line that it is on needs.
Hint toml_failure(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  const TomlFailure* toml =
      facts.error != nullptr ? facts.error->toml_failure() : nullptr;
  if (toml == nullptr || toml->line == 0 || files_swapped(evidence))
    return std::nullopt;
  const std::string where = evidence.config + ", line " +
                            std::to_string(toml->line) + ", column " +
                            std::to_string(toml->column) + ": ";
  if (const std::optional<UnquotedValue>& unquoted = facts.unquoted_value) {
    const std::string line_as_it_should_be =
        shown(unquoted->key) + " = \"" +
        (unquoted->secret ? "…" : shown(unquoted->value)) + "\"";
    const std::string how =
        unquoted->typographic
            ? "the value of " + shown(unquoted->key) +
                  " is in typographic quotes, which TOML does not take"
            : "the value of " + shown(unquoted->key) + " is not in quotes";
    return where + how + ": write " + line_as_it_should_be +
           (unquoted->secret ? ", the key between straight double quotes" : "");
  }
  if (!toml->missing.empty()) {
    const std::string table =
        toml->key_path.empty() ? "the file" : "the printer table";
    // A key that differs in "-" for "_" or in case only.
    const auto plain = [](std::string_view name) {
      std::string text = ascii_lower(name);
      std::replace(text.begin(), text.end(), '-', '_');
      return text;
    };
    std::string there;
    for (std::size_t i = 0; i < toml->keys_there.size(); ++i) {
      const TomlFailure::Key& key = toml->keys_there[i];
      if (plain(key.name) == plain(toml->missing)) {
        return where + table + " has no " + toml->missing + ", but has " +
               shown(key.name) + " on line " + std::to_string(key.line) +
               ": the key is written " + toml->missing;
      }
      if (i > 0) there += i + 1 == toml->keys_there.size() ? " and " : ", ";
      there += shown(key.name);
    }
    return where + table + " has no " + toml->missing +
           ", which vandrel reads" + (there.empty() ? "" : "; it has " + there);
  }
  return where + "this is where the TOML reader stopped";
}

// A stored upload that is not binary G-code: the printer keeps it under the
// ".bgcode" name that every upload gets, and may not print it.
Hint not_binary_gcode(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  const PrinterExchange* upload = evidence.upload;
  if (!facts.upload_not_binary_gcode || facts.upload_holds_key ||
      !facts.upload_path ||
      !facts.upload_name || upload == nullptr || !upload->status ||
      *upload->status / 100 != 2)
    return std::nullopt;
  return shown(*facts.upload_path) +
         " is not binary G-code (it does not begin with GCDE), and the printer "
         "stores it as " +
         *facts.upload_name +
         ".bgcode all the same: it may not print it; give load the binary "
         "G-code (.bgcode) that the slicer exports";
}

// Standard output could not take the name of a stored upload: it is told
// here, where a person still sees it.
Hint name_not_written(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  const PrinterExchange* upload = evidence.upload;
  if (!facts.output_failed || !facts.upload_name || upload == nullptr ||
      !upload->status || *upload->status / 100 != 2)
    return std::nullopt;
  return "standard output could not take the name that the file is stored "
         "under: it is " +
         *facts.upload_name + " (the file " + *facts.upload_name +
         ".bgcode on the printer)";
}

Hint key_readable_by_others(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  if (!facts.printer || !facts.printer->has_api_key || !facts.config_mode ||
      (*facts.config_mode & (S_IRGRP | S_IROTH)) == 0)
    return std::nullopt;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", *facts.config_mode & 0777u);
  return evidence.config +
         " holds the API key, and other users can read it (mode " + mode +
         "): chmod 600 " + shell_word(facts.config_path);
}

// The rules, in the order of their hints: the key, the shape of the address,
// the connection, the printer's answers, the files, the configuration's
// permissions.
using Rule = Hint (*)(const Evidence&);
constexpr Rule kRules[] = {
    key_refused,
    refused_after_redirect,
    unsendable_key,
    key_is_placeholder,
    address_shape,
    through_proxy,
    connection_fault,
    redirect_fault,
    status_reply,
    report_shape,
    storage_api_missing,
    not_found_advice,
    file_not_stored,
    no_usb_storage,
    upload_conflict,
    print_not_started,
    name_not_written,
    not_binary_gcode,
    storages_unavailable,
    file_failed,
    files_swapped,
    toml_failure,
    model_refused,
    config_uploaded,
    key_readable_by_others,
};

}  // namespace

std::vector<std::string> hints_for(const RunFacts& facts) {
  const Evidence evidence(facts);
  std::vector<std::string> hints;
  for (const Rule rule : kRules) {
    if (Hint hint = rule(evidence))
      hints.push_back("hint: " + std::move(*hint));
  }
  return hints;
}

}  // namespace vandrel
