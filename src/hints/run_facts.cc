// gather_run_facts: the record's values taken over, the key left behind, and
// the files looked at: by stat, and read only where a file no larger than a
// configuration is in question.
#include "hints/run_facts.h"

#include <sys/stat.h>

#include <string_view>

#include "base/file.h"
#include "http/header_rules.h"

namespace vandrel {
namespace {

// The key of the example configuration, which a copy may keep unchanged.
constexpr std::string_view kExampleApiKey = "your-api-key";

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

// The typographic quotes that a word processor or a web page puts around a
// value in place of straight ones.
constexpr std::string_view kTypographicQuotes[] = {"\u201c", "\u201d", "\u201e",
                                                   "\u2018", "\u2019", "\u201a",
                                                   "\u00ab", "\u00bb"};

std::string_view trim_blanks(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r") + 1 - begin);
}

// `value` without a typographic quote at either end; `stripped` says whether
// there was one.
std::string_view without_typographic_quotes(std::string_view value,
                                            bool& stripped) {
  for (const std::string_view quote : kTypographicQuotes) {
    if (value.starts_with(quote)) {
      value.remove_prefix(quote.size());
      stripped = true;
    }
    if (value.ends_with(quote)) {
      value.remove_suffix(quote.size());
      stripped = true;
    }
  }
  return value;
}

// Line `line` of the configuration at `path` (counted from 1) as a key of
// the printer's and a value that is not a TOML string, if it is one.
std::optional<UnquotedValue> unquoted_value_at(const std::string& path,
                                               std::size_t line) {
  const Result<std::string> text = read_file(path, kMaxConfigBytes);
  if (!text || line == 0) return std::nullopt;
  std::size_t start = 0;
  for (std::size_t n = 1; n < line; ++n) {
    start = text->find('\n', start);
    if (start == std::string::npos) return std::nullopt;
    ++start;
  }
  const std::string_view row =
      std::string_view(*text).substr(start, text->find('\n', start) - start);
  const std::size_t equals = row.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = trim_blanks(row.substr(0, equals));
  const std::string_view name = key.substr(key.rfind('.') + 1);
  if (name != "model" && name != "api_key" && name != "ip_addr")
    return std::nullopt;
  std::string_view value = trim_blanks(row.substr(equals + 1));
  if (value.empty() || value.starts_with('"') || value.starts_with('\''))
    return std::nullopt;
  UnquotedValue found{std::string(key), "", false, name == "api_key"};
  value = without_typographic_quotes(value, found.typographic);
  // Without quotes, a comment ends the value.
  if (!found.typographic) value = trim_blanks(value.substr(0, value.find('#')));
  if (!found.secret) found.value = std::string(value);
  return found;
}

// True when `file` begins with the magic bytes of binary G-code, the format
// that the printer prints from files named ".bgcode".
bool begins_as_binary_gcode(const FileContent& file) {
  constexpr std::string_view kMagic = "GCDE";
  return file.leading_bytes(kMagic.size()) == kMagic;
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
    facts.printer =
        ConfiguredPrinter{printer.ip_addr, !printer.api_key.empty(),
                          first_key_control(printer.api_key), printer.model,
                          printer.api_key == kExampleApiKey};
    facts.config_mode = regular_file_mode(record.config_path);
  } else if (const TomlFailure* toml = record.error != nullptr
                                           ? record.error->toml_failure()
                                           : nullptr) {
    if (record.upload_path)
      facts.upload_is_config = reads_as_config(*record.upload_path);
    if (toml->missing.empty())
      facts.unquoted_value = unquoted_value_at(record.config_path, toml->line);
  }
  facts.output_failed = record.output_failed;
  if (record.upload) {
    const UploadReport& upload = *record.upload;
    facts.upload = upload.measured;
    if (upload.name) facts.upload_name = to_string(*upload.name);
    if (upload.file) {
      if (const std::optional<std::string_view> bytes =
              upload.file->in_memory())
        facts.upload_holds_key = holds_api_key(*bytes);
      facts.upload_not_binary_gcode = !begins_as_binary_gcode(*upload.file);
    }
  }
  return facts;
}

}  // namespace vandrel
