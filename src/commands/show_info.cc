// show_info: two requests, and each block written out whole before the next
// step.
#include "commands/show_info.h"

#include "commands/info_report.h"

namespace vandrel {

InfoOutcome show_info(Prusa& prusa, LineOutput& out) {
  InfoOutcome outcome;
  Result<Info> info = prusa.get_info();
  if (!info) {
    outcome.status = fail(std::move(info.error()));
    return outcome;
  }
  // The block goes out before the second request, so that a failure there
  // leaves it in front of the error report.
  out.write(status_block(*info));
  // Standard output that cannot take the block would not take the storages
  // either: the run ends with that failure, and asks the printer no more.
  if (!out.ok()) return outcome;

  Result<StorageInfo> storage_info = prusa.get_storage_info();
  if (!storage_info) {
    outcome.status = fail(std::move(storage_info.error()));
    return outcome;
  }
  out.write(storage_blocks(*storage_info));
  outcome.storages = std::move(storage_info->storage_list);
  return outcome;
}

}  // namespace vandrel
