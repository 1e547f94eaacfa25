// What a run hands over for its hints as it goes (RunRecord), and the facts
// that the hints are made from (RunFacts): the record's values, and what
// follows from a look at the files that it names (the configuration's
// permission bits, what load's file is), taken only when hints are shown.
#ifndef VANDREL_HINTS_RUN_FACTS_H_
#define VANDREL_HINTS_RUN_FACTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "commands/upload_file.h"
#include "commands/upload_progress.h"
#include "config/config.h"
#include "printer/prusa.h"

namespace vandrel {

// What the run learns, as it learns it; nothing is looked at for it.
struct RunRecord {
  std::string config_path;                 // as given on the command line
  std::optional<std::string> upload_path;  // load's FILEPATH, as given
  // Standard output goes to the terminal that shows the hints, so that what
  // it printed stands above them.
  bool output_above = false;
  std::optional<Printer> printer;  // once the configuration has been decoded
  std::vector<PrinterExchange> exchanges;  // every request, in order
  std::optional<UploadReport> upload;      // what load did
  std::vector<Storage> storages;           // as info listed them
  const Error* error = nullptr;            // the run's Error, if it failed
  bool output_failed = false;  // standard output could not be written
};

// A byte of the key that no request header can carry (a line feed, another
// control, DEL), and whether it is the key's last.
struct KeyControl {
  char byte = 0;
  bool at_end = false;
};

// The configured printer, as far as the hints need it: not its key.
struct ConfiguredPrinter {
  std::string ip_addr;
  bool has_api_key = false;                 // the key is not empty
  std::optional<KeyControl> key_control{};  // the key's first such byte
  std::string model = std::string(kAcceptedModel);
  // The key is the example configuration's placeholder, copied unchanged.
  bool key_is_placeholder = false;
};

// A line of the configuration, "KEY = VALUE", whose value is not a TOML
// string: written without quotes, or in typographic ones.
struct UnquotedValue {
  std::string key;    // as written before "=", e.g. "api_key"
  std::string value;  // without the typographic quotes; empty for api_key's
  bool typographic = false;
  bool secret = false;  // the value is the API key, which is never shown
};

// What a run did, as the hints need it.
struct RunFacts {
  std::string config_path;                 // as given on the command line
  std::optional<std::string> upload_path;  // load's FILEPATH, as given
  // Once the configuration has been decoded.
  std::optional<ConfiguredPrinter> printer;
  // The permission bits of the configuration, when it is a regular file.
  std::optional<std::uint32_t> config_mode;
  // The line of a TOML syntax error, when it gives a key one of whose values
  // is not a string.
  std::optional<UnquotedValue> unquoted_value;
  bool output_above = false;  // as in RunRecord
  // What load's file is, where it was looked at (a file no larger than a
  // configuration may be): a configuration, and one that holds an API key.
  bool upload_is_config = false;
  bool upload_holds_key = false;
  // The name that load sent the file under (the UUID's text), once made, and
  // whether the file is not binary G-code (it does not begin with "GCDE").
  std::optional<std::string> upload_name;
  bool upload_not_binary_gcode = false;
  bool output_failed = false;  // standard output could not be written
  std::vector<PrinterExchange> exchanges;  // every request, in order
  UploadMeasure upload;  // how load's upload went, as measured while it ran
  std::vector<Storage> storages;  // as info listed them
  const Error* error = nullptr;   // the run's Error, if it failed
};

// Returns the facts of `record`, with a look at the files that it names
// where the hints need one.
RunFacts gather_run_facts(const RunRecord& record);

}  // namespace vandrel

#endif  // VANDREL_HINTS_RUN_FACTS_H_
