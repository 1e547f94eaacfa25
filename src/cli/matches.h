// What the matching loop found on a command line: the converted value of each
// argument that was given, by id, and the chosen command with its own matches.
// Values are taken out one by one, as the caller builds its own record.
#ifndef VANDREL_CLI_MATCHES_H_
#define VANDREL_CLI_MATCHES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/grammar.h"

namespace vandrel {

class Matches {
 public:
  Matches() = default;
  Matches(Matches&&) noexcept = default;
  Matches& operator=(Matches&&) noexcept = default;

  // True when a value for `id` is held.
  bool contains(std::string_view id) const;
  // Holds `value` for `id`; the matching loop adds each id at most once.
  void insert(std::string id, Value value);
  // Removes and returns the value of `id`; nullopt when there is none.
  std::optional<Value> take(std::string_view id);

  // Records the chosen command and returns its matches, to be filled.
  Matches& choose_command(std::string name);
  // The chosen command's name; empty when none was chosen (or taken).
  const std::string& command_name() const { return command_name_; }
  // Removes and returns the chosen command's name and matches; nullopt when
  // none was chosen.
  std::optional<std::pair<std::string, Matches>> take_command();

 private:
  std::vector<std::pair<std::string, Value>> values_;
  std::string command_name_;
  std::unique_ptr<Matches> command_matches_;
};

}  // namespace vandrel

#endif  // VANDREL_CLI_MATCHES_H_
