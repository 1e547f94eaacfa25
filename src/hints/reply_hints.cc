// The rules over the printer's answers, by the requests' purposes and
// statuses.
#include "hints/reply_hints.h"

#include <algorithm>

#include "hints/shown_text.h"

namespace vandrel {
namespace {

bool asks_for_digest(const PrinterExchange& exchange) {
  const std::vector<std::string>& schemes = exchange.authenticate_schemes;
  return exchange.status == 401 &&
         std::find(schemes.begin(), schemes.end(), "digest") != schemes.end();
}

}  // namespace

Hint key_refused(const Evidence& evidence) {
  const PrinterExchange* refused =
      first_exchange(evidence.facts, [](const PrinterExchange& exchange) {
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
      first_exchange(evidence.facts, [](const PrinterExchange& exchange) {
        return refused_key(exchange) && redirected(exchange);
      });
  if (refused == nullptr) return std::nullopt;
  return "the printer redirected " + shown(refused->path) + " to " +
         shown_address(refused->redirected_to) + ", which refused it (" +
         status_text(*refused) +
         "): the API key goes to the printer's address only, never where a "
         "redirect leads";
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
  const JsonFailure* json = evidence.json;
  const PrinterExchange* reply = evidence.last;
  if (json == nullptr || json->missing.empty() || reply == nullptr ||
      !taken(*reply))
    return std::nullopt;
  const std::string report = reply->purpose == Purpose::kStorage
                                 ? "the printer's storage list"
                                 : "the printer's status report";
  const std::string place =
      json->missing_in.empty() ? "" : shown(json->missing_in);
  for (const std::string& key : json->keys_there) {
    if (key != json->missing && near_miss(key, json->missing)) {
      return report + " has " + (place.empty() ? "" : place + ".") +
             shown(key) + " where vandrel reads " + shown(json->missing);
    }
  }
  const std::string there = shown_list(json->keys_there);
  return report + " has no " + shown(json->missing) +
         (place.empty() ? "" : " in " + place) +
         ", which vandrel reads: " + (place.empty() ? "the reply" : place) +
         " holds " + (there.empty() ? "nothing" : there);
}

// The status answered at the printer's address, the storage API not: a
// firmware without it, which load needs too.
Hint storage_api_missing(const Evidence& evidence) {
  if (!evidence.storage_api_missing) return std::nullopt;
  return "this printer answers its status, but not the storage API (" +
         status_text(*evidence.storage) + " to " +
         shown(evidence.storage->path) +
         "), which load needs too: its firmware may lack the upload-by-put "
         "capability, which an update of the firmware may bring";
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

}  // namespace vandrel
