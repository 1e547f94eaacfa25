// What a person at a terminal is told after a run's output and its error
// line: a few short lines beginning "hint: ", each naming a cause in the
// user's words and what to do. They come from the values of the run (its
// Error, the configuration and its path, the printer's replies), never from
// the texts of messages.
#ifndef VANDREL_HINTS_HINTS_H_
#define VANDREL_HINTS_HINTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "commands/upload_progress.h"
#include "printer/prusa.h"

namespace vandrel {

// The command that the run carried out. Its requests come in a fixed order:
// info's two status requests; load's upload, then with --print-immediately
// its print; print's one print.
enum class CommandKind { kInfo, kLoad, kPrint };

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
};

// What a run did, as the hints need it.
struct RunFacts {
  std::string config_path;  // as given on the command line
  CommandKind command = CommandKind::kInfo;
  std::optional<std::string> upload_path;  // load's FILEPATH, as given
  // Once the configuration has been decoded.
  std::optional<ConfiguredPrinter> printer;
  // The permission bits of the configuration, when it is a regular file.
  std::optional<std::uint32_t> config_mode;
  // Standard output goes to the terminal that shows the hints, so that what
  // it printed stands above them.
  bool output_above = false;
  // What load's file is, where it was looked at (a file no larger than a
  // configuration may be): a configuration, and one that holds an API key.
  bool upload_is_config = false;
  bool upload_holds_key = false;
  // Every request of the run, in order.
  std::vector<PrinterExchange> exchanges;
  // How load's upload went, as measured while it ran.
  UploadMeasure upload;
  const Error* error = nullptr;  // the run's Error, if it failed
};

// Returns the hint lines for `facts`, each beginning "hint: " and without a
// line feed; none for a run that went as it should.
std::vector<std::string> hints_for(const RunFacts& facts);

}  // namespace vandrel

#endif  // VANDREL_HINTS_HINTS_H_
