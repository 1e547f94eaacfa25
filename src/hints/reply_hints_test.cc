// The hints about the printer's answers: the exact lines for the run's
// values.
#include <gtest/gtest.h>

#include "hints/hint_cases.h"

namespace vandrel::hint_cases {
namespace {

// Both 401 and 403 count as a refused key. The expected lines stand in the order of kRules, where
// key_refused comes first, so the key's hint leads and the hints about the upload or the print
// follow it; moving a rule in that table changes what these cases must list.
TEST(ReplyHintsTest, TheKeyRefused) {
  std::vector<Case> cases;
  // The run also ends in a JSON error, yet the list holds the key's hint alone: neither
  // status_reply nor report_shape may give a second account of the same 401.
  cases.push_back({.what = "info",
                   .exchanges = {kStatus401},
                   .error = json_error(),
                   .hints = {"hint: the printer refused the API key (401 "
                             "Unauthorized): check api_key in printer.toml"}});
  // Once for the run, and the upload's word on what was not stored.
  cases.push_back(
      {.what = "load --print-immediately",
       .exchanges = {reply(HttpMethod::kPut, "/u", 403, "Forbidden"),
                     reply(HttpMethod::kPost, "/u", 403, "Forbidden")},
       .load = true,
       .hints = {"hint: the printer refused the API key (403 Forbidden): "
                 "check api_key in printer.toml",
                 "hint: the printer did not store the file (403 Forbidden): "
                 "the name printed above is not on the printer"}});
  // With an empty reason the status is shown as the bare number, with no blank after it. No upload
  // took place, so print_not_started speaks of "the print" and not of a stored file.
  cases.push_back(
      {.what = "print",
       .exchanges = {reply(HttpMethod::kPost, "/p", 401, "")},
       .hints = {"hint: the printer refused the API key (401): check api_key "
                 "in printer.toml",
                 "hint: the printer did not start the print (401)"}});
  // The cases are only collected up to here; one pushed after this call would go unchecked.
  check(cases);
}

TEST(ReplyHintsTest, WhatThePrinterAnswered) {
  std::vector<Case> cases;
  // One reply gives two hints: status_reply and not_found_advice both start from
  // not_a_status_report, and the second adds its advice only for a 404 that came without a
  // redirect or a proxy.
  cases.push_back(
      {.what = "info: 404 at an address without a path",
       .exchanges = {kStatus404},
       .error = json_error(),
       .hints = {"hint: the printer answered 404 Not Found to /api/printer, "
                 "not a status report",
                 "hint: a 404 means that what answers at ip_addr does not "
                 "serve the printer's API there: check that ip_addr is the "
                 "printer's address, with no path"}});
  // The hint must name the path of the second request, since the first was answered well. A 500
  // brings neither not_found_advice nor the hint that the storage API is missing; both belong to a
  // 404.
  cases.push_back(
      {.what = "info: the second reply",
       .exchanges = {kStatusOk, reply(HttpMethod::kGet, "/api/v1/storage", 500,
                                      "Internal Server Error")},
       .error = json_error(),
       .hints = {"hint: the printer answered 500 Internal Server Error to "
                 "/api/v1/storage, not a status report"}});
  // A 500 gets the plain account only: upload_conflict wants a 409 and no_usb_storage a 404.
  cases.push_back(
      {.what = "load refused",
       .exchanges = {reply(HttpMethod::kPut, "/u", 500, "Busy")},
       .load = true,
       .hints = {"hint: the printer did not store the file (500 Busy): the "
                 "name printed above is not on the printer"}});
  // The reply is that of the case before; output_above alone changes the words for where the name
  // stands, because "above" would point at nothing when standard output goes elsewhere.
  cases.push_back(
      {.what = "load refused, standard output elsewhere",
       .exchanges = {reply(HttpMethod::kPut, "/u", 500, "Busy")},
       .load = true,
       .hints = {"hint: the printer did not store the file (500 Busy): the "
                 "name written to standard output is not on the printer"},
       .output_above = false});
  // A new name each time: the conflict is not about the name.
  cases.push_back(
      {.what = "load in conflict",
       .exchanges = {reply(HttpMethod::kPut, "/u", 409, "Conflict")},
       .load = true,
       .hints = {"hint: the printer did not store the file (409 Conflict): the "
                 "name printed above is not on the printer",
                 "hint: each upload goes under a new name, so this 409 is not "
                 "about the name: the printer may still be finishing an "
                 "earlier upload (one cut short, say); try again in a few "
                 "seconds"}});
  // The upload passed, so upload_refused lets print_not_started go on, and the upload's presence
  // selects "the file is stored". The 409 belongs to the print: it adds the words about a running
  // job, while upload_conflict looks at the upload's status and stays silent.
  cases.push_back(
      {.what = "load stored, print refused",
       .exchanges = {kUploadStored,
                     reply(HttpMethod::kPost, "/u", 409, "Conflict")},
       .load = true,
       .hints = {"hint: the file is stored, but the printer did not start "
                 "printing it (409 Conflict): a print job is already running; "
                 "start this one when it has ended"}});
  // Only a 409 adds a cause to a refused print. The 404 brings no question about a USB drive
  // either, as no_usb_storage reads the upload and there is none.
  cases.push_back(
      {.what = "print refused",
       .exchanges = {reply(HttpMethod::kPost, "/p", 404, "Not Found")},
       .hints = {"hint: the printer did not start the print (404 Not Found)"}});
  // The printer's reason is its own text: escaped, and cut.
  cases.push_back(
      {.what = "print: a reason of the printer's own",
       .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                           "Bad\x1b[2J" + std::string(60, 'x'))},
       .hints = {"hint: the printer did not start the print (500 Bad\\x1b[2J" +
                 std::string(33, 'x') + ")"}});
  // Cut on a character's boundary, and no byte or character that a terminal
  // acts on.
  cases.push_back({.what = "print: a character at the cut",
                   .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                                       std::string(39, 'x') + "\xc3\xa9")},
                   .hints = {"hint: the printer did not start the print (500 " +
                             std::string(39, 'x') + ")"}});
  cases.push_back(
      {.what = "print: 8-bit controls and bidi",
       .exchanges = {reply(HttpMethod::kPost, "/p", 500,
                           "\x9b"
                           "2J\xc2\x9b\xe2\x80\xae\xe2\x80\xa8\xff")},
       .hints = {"hint: the printer did not start the print (500 "
                 "\\x9b2J\\u{9b}\\u{202e}\\u{2028}\\xff)"}});
  check(cases);
}

// The replies that the printer's API documents, each told in its own words:
// a report of another shape, a firmware without the storage API, a storage
// that cannot take a file, an upload with no USB drive, a Digest challenge,
// and a print refused while another one runs.
TEST(ReplyHintsTest, TheDocumentedReplies) {
  // Builds the error that report_shape reads. An empty `in` stands for the top level of the reply,
  // which the hint then calls "the reply".
  const auto missing = [](std::string key, std::string in,
                          std::vector<std::string> keys_there) {
    // The message is put together first, while `key` still holds its text; the next line moves it
    // away.
    JsonFailure failure{"missing field `" + key + "`", 1, 2};
    failure.missing = std::move(key);
    failure.missing_in = std::move(in);
    failure.keys_there = std::move(keys_there);
    return Error::json_error(std::move(failure));
  };
  // As the last reply of a run, this makes report_shape speak of the storage list in place of the
  // status report.
  const PrinterExchange storage_ok =
      reply(HttpMethod::kGet, "/api/v1/storage", 200, "OK");
  PrinterExchange digest = kStatus401;
  // asks_for_digest compares the scheme exactly, so it has to be in lower case here.
  digest.authenticate_schemes = {"digest"};
  std::vector<Case> cases;
  // The names differ in one character, which is enough for near_miss; the hint then puts the
  // enclosing member and a dot before the name that was found.
  cases.push_back(
      {.what = "a near miss",
       .exchanges = {kStatusOk},
       .error = missing("temp-bed", "telemetry", {"temp_bed", "temp_nozzle"}),
       .hints = {"hint: the printer's status report has telemetry.temp_bed "
                 "where vandrel reads temp-bed"}});
  // At the top level there is no enclosing member, so the name stands without a prefix.
  cases.push_back(
      {.what = "a near miss in case",
       .exchanges = {kStatusOk},
       .error = missing("telemetry", "", {"Telemetry", "state"}),
       .hints = {"hint: the printer's status report has Telemetry where "
                 "vandrel reads telemetry"}});
  // "temperature" is too far from "telemetry" to be offered as its misspelling, so the hint falls
  // back to listing what the reply holds.
  cases.push_back(
      {.what = "no telemetry",
       .exchanges = {kStatusOk},
       .error = missing("telemetry", "", {"temperature", "state"}),
       .hints = {"hint: the printer's status report has no telemetry, which "
                 "vandrel reads: the reply holds temperature and state"}});
  // The place is named twice, once for where the member is missing and once for what is there
  // instead.
  cases.push_back(
      {.what = "a storage without a name",
       .exchanges = {kStatusOk, storage_ok},
       .error =
           missing("name", "storage_list[0]", {"type", "path", "available"}),
       .hints = {"hint: the printer's storage list has no name in "
                 "storage_list[0], which vandrel reads: storage_list[0] holds "
                 "type, path and available"}});
  // With no keys to list, the sentence must still end in a word.
  cases.push_back(
      {.what = "an empty object",
       .exchanges = {kStatusOk},
       .error = missing("telemetry", "", {}),
       .hints = {"hint: the printer's status report has no telemetry, which "
                 "vandrel reads: the reply holds nothing"}});
  // An error page is told by its status, not by its shape.
  cases.push_back(
      {.what = "an error page of JSON",
       .exchanges = {kStatus404},
       .error = missing("telemetry", "", {"error"}),
       .hints = {"hint: the printer answered 404 Not Found to /api/printer, "
                 "not a status report",
                 "hint: a 404 means that what answers at ip_addr does not "
                 "serve the printer's API there: check that ip_addr is the "
                 "printer's address, with no path"}});
  // The same 404 means something else once the status was answered: the address is right, so
  // storage_api_missing speaks alone, without status_reply or not_found_advice.
  cases.push_back(
      {.what = "no storage API",
       .exchanges = {kStatusOk, reply(HttpMethod::kGet, "/api/v1/storage", 404,
                                      "Not Found")},
       .error = json_error(),
       .hints = {"hint: this printer answers its status, but not the storage "
                 "API (404 Not Found to /api/v1/storage), which load needs "
                 "too: its firmware may lack the upload-by-put capability, "
                 "which an update of the firmware may bring"}});
  // An unset flag counts neither as unavailable nor as read-only, since an empty optional equals
  // neither false nor true. So usb is told for the first flag only, sd for the second only, and
  // Internal is passed over. What remains is joined by "; " into a single hint.
  cases.push_back(
      {.what = "storages that cannot take a file",
       .exchanges = {kStatusOk, storage_ok},
       .storages = {{"/usb/", "usb", false, std::nullopt},
                    {"/flash/", "Internal", true, false},
                    {"/sd/", "sd", std::nullopt, true}},
       .hints = {"hint: the printer's storage usb (/usb/) is not available, "
                 "so it cannot take an upload now; the printer's storage sd "
                 "(/sd/) is read-only, so it cannot take an upload now"}});
  // A 404 is explained after the account of what was not stored, as no_usb_storage follows
  // file_not_stored in kRules.
  cases.push_back(
      {.what = "an upload with no USB drive",
       .exchanges = {reply(HttpMethod::kPut, "/u", 404, "Not Found")},
       .load = true,
       .hints = {"hint: the printer did not store the file (404 Not Found): "
                 "the name printed above is not on the printer",
                 "hint: a 404 to the upload means that the printer has no USB "
                 "storage to store the file on: is a USB drive in the "
                 "printer?"}});
  // The status is that of an ordinary refused key; the scheme alone selects the Digest words,
  // which replace the usual hint and do not join it.
  cases.push_back(
      {.what = "a Digest challenge",
       .exchanges = {digest},
       .error = json_error(),
       .hints = {"hint: the printer asks for HTTP Digest authentication (401 "
                 "Unauthorized), which vandrel does not answer: vandrel sends "
                 "the API key in X-Api-Key (and Basic authorization from user "
                 "information in ip_addr), so give the printer's API key in "
                 "api_key in printer.toml; a printer set to Digest-only "
                 "access refuses it"}});
  // The counterpart of the 409 after a stored upload: the reason is the same, but without an
  // upload the hint claims nothing about a file.
  cases.push_back(
      {.what = "a print while another one runs",
       .exchanges = {reply(HttpMethod::kPost, "/p", 409, "Conflict")},
       .hints = {"hint: the printer did not start the print (409 Conflict): a "
                 "print job is already running; start this one when it has "
                 "ended"}});
  check(cases);
}

}  // namespace
}  // namespace vandrel::hint_cases
