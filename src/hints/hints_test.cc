// The table of hints as a whole: none for a run that went as it should.
#include <gtest/gtest.h>

#include "hints/hint_cases.h"

namespace vandrel::hint_cases {
namespace {

TEST(HintsTest, NoneForARunThatWentWell) {
  std::vector<Case> cases;
  cases.push_back({.what = "info", .exchanges = {kStatusOk, kStatusOk}});
  cases.push_back({.what = "load and print",
                   .exchanges = {kUploadStored, reply(HttpMethod::kPost, "/p",
                                                      204, "No Content")},
                   .load = true});
  // A status reply of 200 that is no status report has no hint: its status
  // says nothing about the cause.
  cases.push_back({.what = "bad JSON with 200",
                   .exchanges = {kStatusOk},
                   .error = json_error()});
  cases.push_back({.what = "refused model", .mode = 0644});
  cases.back().configured = false;
  cases.push_back(
      {.what = "random source",
       .exchanges = {},
       .error = file_error(ENOSYS, FileFailure::Source::kRandomSource),
       .load = true});
  cases.push_back({.what = "a cause without a hint",
                   .exchanges = {no_reply(HttpMethod::kGet, "/api/printer")},
                   .error = http_error(Fault::kOther)});
  check(cases);
}

}  // namespace
}  // namespace vandrel::hint_cases
