// Placeholder until the decoders land.
#include "printer/records.h"

namespace vandrel {

Result<Info> parse_info(std::string_view) {
  return fail(Error::json_error({"not implemented", 1, 1}));
}

Result<StorageInfo> parse_storage_info(std::string_view) {
  return fail(Error::json_error({"not implemented", 1, 1}));
}

}  // namespace vandrel
