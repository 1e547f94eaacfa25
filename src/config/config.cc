// read_config and decode_config on toml++, used header-only and without
// exceptions; this is the one file that includes it. Decoding follows the
// document: keys are visited in the order the file gives them, so that the
// first failure found is the first one a reader of the file meets.
#include "config/config.h"

// clang-format off
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#define TOML_ENABLE_FORMATTERS 0
// The reader's internal assertions are compiled out as in a release build: in
// toml++ 3.3 one of them fails on a table header such as "[(a]", for which
// the release code reports a syntax error, so a debug build would abort on
// what the user wrote.
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>
// clang-format on

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/utf8.h"
#include "config/toml_code_point_swap.h"
#include "config/toml_depth.h"
#include "config/toml_message.h"

namespace vandrel {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How many keys of a table that lacks a member its failure names.
constexpr std::size_t kKeysNamed = 12;

// The byte offset in `text` of a position of the reader. Its lines are counted
// from 1 and end at line feeds; its columns count code points from 1, and a
// byte order mark at the start is not counted. Positions past the end give the
// end.
std::size_t byte_offset(std::string_view text, toml::source_position position) {
  std::size_t offset =
      text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  for (toml::source_index line = 1; line < position.line; ++line) {
    const auto line_feed = text.find('\n', offset);
    if (line_feed == text.npos) return text.size();
    offset = line_feed + 1;
  }
  for (toml::source_index column = 1;
       column < position.column && offset < text.size(); ++column) {
    // The text is valid UTF-8 here; the guard only keeps the loop moving.
    offset += std::max<std::size_t>(1, utf8_sequence_length(text, offset));
  }
  return std::min(offset, text.size());
}

// What a value is, for messages that must not show the value itself.
const char* type_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "table";
    case toml::node_type::array:
      return "array";
    case toml::node_type::string:
      return "string";
    case toml::node_type::integer:
      return "integer";
    case toml::node_type::floating_point:
      return "float";
    case toml::node_type::boolean:
      return "boolean";
    case toml::node_type::date:
      return "date";
    case toml::node_type::time:
      return "time";
    case toml::node_type::date_time:
      return "date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

using Entry = std::pair<const toml::key*, const toml::node*>;

// The entries of `table` in the order of the document; the reader keeps them
// sorted by key.
std::vector<Entry> in_document_order(const toml::table& table) {
  std::vector<Entry> entries;
  for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
  std::stable_sort(
      entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const toml::source_position& pa = a.first->source().begin;
        const toml::source_position& pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
      });
  return entries;
}

class ConfigDecoder {
 public:
  ConfigDecoder(std::string_view text, const CodePointSwap& swap)
      : text_(text), swap_(swap) {}

  Result<Config> decode(const toml::table& root) const {
    for (const auto& [key, node] : in_document_order(root)) {
      if (key->str() != "printer") continue;
      Result<Printer> printer = decode_printer(*node);
      if (!printer) return fail(std::move(printer.error()));
      return Config{std::move(*printer)};
    }
    return fail(missing("printer", {}, root));
  }

 private:
  static constexpr std::string_view kFields[] = {"model", "api_key", "ip_addr"};
  using Member = std::string Printer::*;
  static constexpr Member kMembers[] = {&Printer::model, &Printer::api_key,
                                        &Printer::ip_addr};

  Result<Printer> decode_printer(const toml::node& value) const {
    if (const toml::table* table = value.as_table())
      return decode_fields(*table);
    if (const toml::array* array = value.as_array())
      return decode_elements(*array);
    return fail(failure(std::string("invalid type: ") + type_name(value) +
                            ", expected struct Printer",
                        {"printer"}, value.source()));
  }

  // The table forms: `[printer]`, dotted keys and the inline table.
  Result<Printer> decode_fields(const toml::table& table) const {
    Printer printer;
    bool present[std::size(kFields)] = {};
    for (const auto& [key, node] : in_document_order(table)) {
      for (std::size_t i = 0; i < std::size(kFields); ++i) {
        if (key->str() != kFields[i]) continue;
        Result<std::string> text =
            decode_string(*node, {"printer", std::string(kFields[i])});
        if (!text) return fail(std::move(text.error()));
        printer.*kMembers[i] = std::move(*text);
        present[i] = true;
      }
    }
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
      if (!present[i]) return fail(missing(kFields[i], {"printer"}, table));
    }
    return printer;
  }

  // The array form: model, api_key and ip_addr by position; elements after the
  // third are not looked at.
  Result<Printer> decode_elements(const toml::array& array) const {
    Printer printer;
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
      if (i >= array.size()) {
        return fail(failure("invalid length " + std::to_string(array.size()) +
                                ", expected struct Printer with 3 elements",
                            {"printer"}, array.source()));
      }
      Result<std::string> text =
          decode_string(*array.get(i), {"printer", std::to_string(i)});
      if (!text) return fail(std::move(text.error()));
      printer.*kMembers[i] = std::move(*text);
    }
    return printer;
  }

  Result<std::string> decode_string(const toml::node& value,
                                    std::vector<std::string> key_path) const {
    if (const auto* text = value.as_string()) return swap_.apply(text->get());
    return fail(failure(std::string("invalid type: ") + type_name(value) +
                            ", expected a string",
                        std::move(key_path), value.source()));
  }

  // The failure of `table` without `key`, which names the keys that the
  // table has, for a person to spot a near miss.
  Error missing(std::string_view key, std::vector<std::string> key_path,
                const toml::table& table) const {
    TomlFailure details = failure_at("missing field `" + std::string(key) + "`",
                                     std::move(key_path), table.source());
    details.missing = std::string(key);
    for (const auto& [name, node] : in_document_order(table)) {
      if (details.keys_there.size() == kKeysNamed) break;
      details.keys_there.push_back(
          {swap_.apply(name->str()), name->source().begin.line});
    }
    return Error::toml_error(std::move(details));
  }

  TomlFailure failure_at(std::string message, std::vector<std::string> key_path,
                         const toml::source_region& where) const {
    const std::size_t begin = byte_offset(text_, where.begin);
    const std::size_t end = std::max(begin, byte_offset(text_, where.end));
    TomlFailure failure{std::move(message), std::move(key_path), begin, end};
    failure.line = where.begin.line;
    failure.column = where.begin.column;
    return failure;
  }

  Error failure(std::string message, std::vector<std::string> key_path,
                const toml::source_region& where) const {
    return Error::toml_error(
        failure_at(std::move(message), std::move(key_path), where));
  }

  std::string_view text_;
  const CodePointSwap& swap_;
};

// The reader points at one character: the range is that character, or empty
// at the end of the text.
Error syntax_error(std::string_view text, const CodePointSwap& swap,
                   const toml::parse_error& error) {
  const std::size_t begin = byte_offset(text, error.source().begin);
  std::size_t end = begin;
  if (begin < text.size()) {
    end += std::max<std::size_t>(1, utf8_sequence_length(text, begin));
  }
  TomlFailure failure{redact_toml_message(swap.apply(error.description())),
                      {},
                      begin,
                      std::min(end, text.size())};
  failure.line = error.source().begin.line;
  failure.column = error.source().begin.column;
  return Error::toml_error(std::move(failure));
}

Result<Config> parse_and_decode(std::string_view text) {
  Result<CodePointSwap> swap = CodePointSwap::for_text(text);
  if (!swap) return fail(std::move(swap.error()));
  const std::string swapped = swap->apply(text);
  toml::parse_result parsed = toml::parse(swapped);
  if (!parsed) return fail(syntax_error(text, *swap, parsed.error()));
  return ConfigDecoder(text, *swap).decode(parsed.table());
}

}  // namespace

Result<Config> decode_config(std::string_view bytes) {
  // Checked here rather than left to the reader, so that invalid UTF-8 is a
  // FileError wherever it is, in a comment too.
  if (!is_valid_utf8(bytes)) {
    return fail(Error::file_error(
        FileFailure{0, "invalid data", "stream did not contain valid UTF-8"}));
  }
  if (const auto at = find_excess_nesting(bytes, kMaxTomlDepth)) {
    TomlFailure failure{"tables and values nest deeper than " +
                            std::to_string(kMaxTomlDepth) + " levels",
                        {},
                        *at,
                        *at + 1};
    // The reader counts no column for a byte order mark.
    const std::size_t mark =
        bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    std::tie(failure.line, failure.column) =
        line_and_column(bytes.substr(mark), *at - mark);
    return fail(Error::toml_error(std::move(failure)));
  }
  try {
    return parse_and_decode(bytes);
  } catch (const std::bad_alloc&) {
    // Without exceptions of its own the reader can still fail to allocate.
    return fail(file_error_from_errno(ENOMEM));
  }
}

Result<Config> read_config(const std::string& path) {
  Result<std::string> bytes = read_file(path, kMaxConfigBytes);
  if (!bytes) return fail(std::move(bytes.error()));
  return decode_config(*bytes);
}

}  // namespace vandrel
