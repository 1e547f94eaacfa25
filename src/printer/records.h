// The records of the printer's two status replies and their JSON decoders.
#ifndef VANDREL_PRINTER_RECORDS_H_
#define VANDREL_PRINTER_RECORDS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vandrel {

struct Telemetry {
  float temp_bed = 0;
  float temp_nozzle = 0;
};

struct State {
  std::string text;
};

// The reply of GET /api/printer.
struct Info {
  Telemetry telemetry;
  State state;
};

struct Storage {
  std::string path;
  std::string name;
  // Whether the storage can take a file now, as far as the printer says:
  // read only where the reply gives them as true or false, never required.
  std::optional<bool> available{};
  std::optional<bool> read_only{};
};

// The reply of GET /api/v1/storage.
struct StorageInfo {
  std::vector<Storage> storage_list;
};

// Decodes the whole reply text; on failure a JsonError with the line and
// column.
Result<Info> parse_info(std::string_view text);
Result<StorageInfo> parse_storage_info(std::string_view text);

}  // namespace vandrel

#endif  // VANDREL_PRINTER_RECORDS_H_
