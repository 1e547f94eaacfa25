// gather_run_facts: the record's values taken over, the key left behind, and
// the files looked at: by stat, and read only where a file no larger than a
// configuration is in question.
#include "hints/run_facts.h"

#include <sys/stat.h>

#include <string_view>

#include "http/header_rules.h"

namespace vandrel {
namespace {

// The permission bits of the file at `path` when it is a regular file (not a
// pipe such as `-p <(...)`).
std::optional<std::uint32_t> regular_file_mode(const std::string& path) {
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return static_cast<std::uint32_t>(status.st_mode & 07777);
}

// The first byte of `api_key` that no request header can carry, which
// fails every request before anything is sent.
std::optional<KeyControl> first_key_control(std::string_view api_key) {
  for (std::size_t at = 0; at < api_key.size(); ++at) {
    if (!is_valid_header_value(api_key.substr(at, 1)))
      return KeyControl{api_key[at], at + 1 == api_key.size()};
  }
  return std::nullopt;
}

// True when the regular file at `path` decodes as a configuration: load given
// the configuration in the place of the print file. Nothing else is opened:
// a pipe or a device would be read to no purpose, or block.
bool reads_as_config(const std::string& path) {
  struct stat status = {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         static_cast<std::size_t>(status.st_size) <= kMaxConfigBytes &&
         read_config(path).has_value();
}

// True when `bytes`, the file that load sent, are a configuration that
// holds an API key. A file larger than any configuration is not looked at.
bool holds_api_key(std::string_view bytes) {
  if (bytes.size() > kMaxConfigBytes ||
      bytes.find("api_key") == std::string_view::npos)
    return false;
  const Result<Config> config = decode_config(bytes);
  return config && !config->printer.api_key.empty();
}

}  // namespace

RunFacts gather_run_facts(const RunRecord& record) {
  RunFacts facts;
  facts.config_path = record.config_path;
  facts.upload_path = record.upload_path;
  facts.output_above = record.output_above;
  facts.exchanges = record.exchanges;
  facts.storages = record.storages;
  facts.error = record.error;
  if (record.printer) {
    const Printer& printer = *record.printer;
    facts.printer = ConfiguredPrinter{printer.ip_addr, !printer.api_key.empty(),
                                      first_key_control(printer.api_key)};
    facts.config_mode = regular_file_mode(record.config_path);
  } else if (record.error != nullptr && record.error->toml_failure() &&
             record.upload_path) {
    facts.upload_is_config = reads_as_config(*record.upload_path);
  }
  if (record.upload) {
    facts.upload = record.upload->measured;
    if (record.upload->file) {
      if (const std::optional<std::string_view> bytes =
              record.upload->file->in_memory())
        facts.upload_holds_key = holds_api_key(*bytes);
    }
  }
  return facts;
}

}  // namespace vandrel
