// libFuzzer target for the reply decoders: any text gives a record or a
// JsonError with a position, and never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "printer/records.h"

namespace {

template <typename T>
void check(const vandrel::Result<T>& result) {
  if (result) return;
  const vandrel::JsonFailure* failure = result.error().json_failure();
  if (failure == nullptr || failure->message.empty() || failure->line == 0 ||
      failure->column == 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(vandrel::parse_info(text));
  check(vandrel::parse_storage_info(text));
  return 0;
}
