// The configuration's rules, from the TOML failure's values and the
// configured printer (never its key).
#include "hints/config_hints.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/escape.h"
#include "hints/shown_text.h"

namespace vandrel {
namespace {

// The file extensions of print files, in lower case.
constexpr std::string_view kPrintFileExtensions[] = {
    ".gcode", ".bgcode", ".gco", ".gc", ".g", ".ngc"};

bool named_as_print_file(std::string_view path) {
  const std::string lower =
      ascii_lower(path.substr(path.find_last_of('/') + 1));
  return std::any_of(
      std::begin(kPrintFileExtensions), std::end(kPrintFileExtensions),
      [&lower](std::string_view extension) {
        return lower.size() > extension.size() && lower.ends_with(extension);
      });
}

// The byte of the key that no header carries, named and escaped: never the
// key itself.
std::string control_name(char byte) {
  const std::string code = escape_controls(std::string_view(&byte, 1));
  switch (byte) {
    case '\n':
      return "a line feed (" + code + ")";
    case '\r':
      return "a carriage return (" + code + ")";
    case '\x1b':
      return "an escape (" + code + ")";
    case '\x7f':
      return "a delete (" + code + ")";
    default:
      return "a control character (" + code + ")";
  }
}

}  // namespace

Hint unsendable_key(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  if (!facts.printer || !facts.printer->key_control || evidence.http == nullptr)
    return std::nullopt;
  const KeyControl& control = *facts.printer->key_control;
  std::string hint = "api_key holds " + control_name(control.byte) +
                     (control.at_end ? " at its end" : "") +
                     ", which no request header can carry: remove it from "
                     "api_key in " +
                     evidence.config;
  if (control.byte == '\n' && control.at_end)
    hint += " (a \"\"\" string keeps the line feed before its closing quotes)";
  return hint;
}

Hint key_is_placeholder(const Evidence& evidence) {
  const std::optional<ConfiguredPrinter>& printer = evidence.facts.printer;
  if (!printer || !printer->key_is_placeholder) return std::nullopt;
  return "api_key in " + evidence.config +
         " is the example configuration's placeholder: write the printer's "
         "API key there, as its network settings show it";
}

// A configuration that is no TOML, because it is the print file: given in
// the place of the configuration, or named as one.
Hint files_swapped(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  if (facts.printer || evidence.toml == nullptr) return std::nullopt;
  const char* what_to_do =
      facts.upload_path
          ? ": -p takes the configuration, and load the file to upload"
          : ": -p takes the configuration file";
  if (facts.upload_is_config && facts.upload_path) {
    return "the file to upload, " + shown(*facts.upload_path) +
           ", is a configuration, and the configuration file " +
           evidence.config + " is not" + what_to_do;
  }
  if (named_as_print_file(facts.config_path)) {
    return "the configuration file " + evidence.config +
           " is named as a print file" + what_to_do;
  }
  return std::nullopt;
}

// Where a TOML failure is, and what the line that it is on needs.
Hint toml_failure(const Evidence& evidence) {
  const RunFacts& facts = evidence.facts;
  const TomlFailure* toml = evidence.toml;
  if (toml == nullptr || toml->line == 0 || files_swapped(evidence))
    return std::nullopt;
  const std::string where = evidence.config + ", line " +
                            std::to_string(toml->line) + ", column " +
                            std::to_string(toml->column) + ": ";
  if (const std::optional<UnquotedValue>& unquoted = facts.unquoted_value) {
    const std::string line_as_it_should_be =
        shown(unquoted->key) + " = \"" +
        (unquoted->secret ? "…" : shown(unquoted->value)) + "\"";
    const std::string how =
        unquoted->typographic
            ? "the value of " + shown(unquoted->key) +
                  " is in typographic quotes, which TOML does not take"
            : "the value of " + shown(unquoted->key) + " is not in quotes";
    return where + how + ": write " + line_as_it_should_be +
           (unquoted->secret ? ", the key between straight double quotes" : "");
  }
  if (!toml->missing.empty()) {
    const std::string table =
        toml->key_path.empty() ? "the file" : "the printer table";
    for (const TomlFailure::Key& key : toml->keys_there) {
      if (near_miss(key.name, toml->missing)) {
        return where + table + " has no " + toml->missing + ", but has " +
               shown(key.name) + " on line " + std::to_string(key.line) +
               ": the key is written " + toml->missing;
      }
    }
    const std::string there = shown_list(
        toml->keys_there,
        [](const TomlFailure::Key& key) { return std::string_view(key.name); });
    return where + table + " has no " + toml->missing +
           ", which vandrel reads" + (there.empty() ? "" : "; it has " + there);
  }
  return where + "this is where the TOML reader stopped";
}

// The configuration names another model, which vandrel refuses.
Hint model_refused(const Evidence& evidence) {
  const std::optional<ConfiguredPrinter>& printer = evidence.facts.printer;
  if (!printer || printer->model == kAcceptedModel) return std::nullopt;
  return evidence.config + " names the model \"" + shown(printer->model) +
         "\", and vandrel operates the model " + std::string(kAcceptedModel) +
         " only: write model = \"" + std::string(kAcceptedModel) + "\"";
}

}  // namespace vandrel
