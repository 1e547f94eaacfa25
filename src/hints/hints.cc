// hints_for: a table of rules in the order in which their hints are shown,
// each reading the facts of the run (and what follows from them) and giving
// one hint or none. A new hint is one more rule.
#include "hints/hints.h"

#include "hints/config_hints.h"
#include "hints/connection_hints.h"
#include "hints/evidence.h"
#include "hints/file_hints.h"
#include "hints/reply_hints.h"

namespace vandrel {
namespace {

// The rules, in the order of their hints: the key, the shape of the address,
// the connection, the printer's answers, the files, the configuration's
// permissions.
using Rule = Hint (*)(const Evidence&);

constexpr Rule kRules[] = {
    key_refused,          refused_after_redirect,
    unsendable_key,       key_is_placeholder,
    address_shape,        through_proxy,
    connection_fault,     redirect_fault,
    status_reply,         report_shape,
    storage_api_missing,  not_found_advice,
    file_not_stored,      no_usb_storage,
    upload_conflict,      print_not_started,
    name_not_written,     not_binary_gcode,
    storages_unavailable, file_failed,
    files_swapped,        toml_failure,
    model_refused,        config_uploaded,
    icu_module_missing,   key_readable_by_others,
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
