// Fuzzes the decoder of the GET /api/v1/storage reply: any text becomes a
// StorageInfo or a JsonError with a place in the text and a one-line report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "printer/records.h"

using vandrel::fuzzing::check;
using vandrel::fuzzing::is_valid_utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text = vandrel::fuzzing::as_text(data, size);
  const auto storage_info = vandrel::parse_storage_info(text);
  if (storage_info) {
    // Escapes never make a UTF-8 reply text hold bytes that are not UTF-8.
    if (is_valid_utf8(text)) {
      for (const vandrel::Storage& storage : storage_info->storage_list) {
        check(is_valid_utf8(storage.path) && is_valid_utf8(storage.name),
              "the storage texts are UTF-8", storage.path + " " + storage.name);
      }
    }
    return 0;
  }
  vandrel::fuzzing::check_json_error(storage_info.error());
  return 0;
}
