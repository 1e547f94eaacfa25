// ToASCII through the ICU module's table.
#include "text/uts46.h"

#include "text/icu_loader.h"

namespace vandrel {

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const auto module = icu_module();
  if (!module) return std::nullopt;
  return (*module)->uts46_to_ascii(domain);
}

}  // namespace vandrel
