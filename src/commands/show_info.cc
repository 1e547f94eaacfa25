// show_info: two requests, and each block written out whole before the next
// step.
#include "commands/show_info.h"

#include <string>

#include "commands/number_format.h"
#include "printer/records.h"

namespace vandrel {

Status show_info(Prusa& prusa, LineOutput& out) {
  Result<std::string> info_text = prusa.get_text("/api/printer");
  if (!info_text) return fail(std::move(info_text.error()));
  Result<Info> info = parse_info(*info_text);
  if (!info) return fail(std::move(info.error()));

  // The block goes out before the second request, so that a failure there
  // leaves it in front of the error report.
  out.write("\n--------------------\nSTATE:\t" + info->state.text +
            "\nNOZZLE:\t" + format_float(info->telemetry.temp_nozzle) +
            "\nBED:\t" + format_float(info->telemetry.temp_bed) +
            "\n--------------------\n\n");

  Result<std::string> storage_text = prusa.get_text("/api/v1/storage");
  if (!storage_text) return fail(std::move(storage_text.error()));
  Result<StorageInfo> storage_info = parse_storage_info(*storage_text);
  if (!storage_info) return fail(std::move(storage_info.error()));

  std::size_t index = 0;
  for (const Storage& storage : storage_info->storage_list) {
    out.write("\n------------------\nSTORAGE: " + std::to_string(index++) +
              "\n  PATH:\t" + storage.path + "\n  NAME:\t" + storage.name +
              "\n--------------------\n\n");
  }
  return {};
}

}  // namespace vandrel
