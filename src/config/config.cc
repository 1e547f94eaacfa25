// Placeholder decoder until the TOML reader lands.
#include "config/config.h"

#include "file.h"

namespace vandrel {

Result<Config> decode_config(std::string_view) {
  return fail(Error::toml_error(TomlFailure{"not implemented", {}, 0, 0}));
}

Result<Config> read_config(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return fail(std::move(bytes.error()));
  return decode_config(*bytes);
}

bool accept_model(const Config& config, LineOutput& out) {
  if (config.printer.model == "prusa-mk4") return true;
  out.write("Unrecognized printer type\n");
  return false;
}

}  // namespace vandrel
