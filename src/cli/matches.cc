// Matches: a short list of id and value pairs, searched in order.
#include "cli/matches.h"

#include <algorithm>

namespace vandrel {

bool Matches::contains(std::string_view id) const {
  return std::any_of(values_.begin(), values_.end(),
                     [&](const auto& entry) { return entry.first == id; });
}

// Does not look for an existing entry: the caller checks contains() first, as take() would return
// the older of two.
void Matches::insert(std::string id, Value value) {
  values_.emplace_back(std::move(id), std::move(value));
}

std::optional<Value> Matches::take(std::string_view id) {
  const auto found =
      std::find_if(values_.begin(), values_.end(),
                   [&](const auto& entry) { return entry.first == id; });
  if (found == values_.end()) return std::nullopt;
  // The value has to be moved out before erase() destroys its entry.
  Value value = std::move(found->second);
  values_.erase(found);
  return value;
}

Matches& Matches::choose_command(std::string name) {
  command_name_ = std::move(name);
  // The heap object keeps its address, so the matching loop can hold a pointer to it. A second
  // call would destroy the first command's matches.
  command_matches_ = std::make_unique<Matches>();
  return *command_matches_;
}

std::optional<std::pair<std::string, Matches>> Matches::take_command() {
  if (!command_matches_) return std::nullopt;
  std::pair<std::string, Matches> taken(std::move(command_name_),
                                        std::move(*command_matches_));
  // A moved-from string has no specified content, so it is cleared to make command_name() empty.
  command_name_.clear();
  command_matches_.reset();
  return taken;
}

}  // namespace vandrel
