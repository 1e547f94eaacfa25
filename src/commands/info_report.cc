// The two kinds of block, as one string each.
#include "commands/info_report.h"

#include "commands/number_format.h"

namespace vandrel {

std::string status_block(const Info& info) {
  // format_float gives the shortest digits, where std::to_string would print six decimals: 60.0f
  // becomes 60 and 215.5f becomes 215.5.
  return "\n--------------------\nSTATE:\t" + info.state.text + "\nNOZZLE:\t" +
         format_float(info.telemetry.temp_nozzle) + "\nBED:\t" +
         format_float(info.telemetry.temp_bed) + "\n--------------------\n\n";
}

std::string storage_blocks(const StorageInfo& storage_info) {
  std::string blocks;
  std::size_t index = 0;
  for (const Storage& storage : storage_info.storage_list) {
    // The postfix increment hands over the old value, so the first storage is numbered 0 and the
    // next 1.
    blocks += "\n------------------\nSTORAGE: " + std::to_string(index++) +
              "\n  PATH:\t" + storage.path + "\n  NAME:\t" + storage.name +
              "\n--------------------\n\n";
  }
  return blocks;
}

}  // namespace vandrel
