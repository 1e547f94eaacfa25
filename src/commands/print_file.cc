// print_file: one request, its reply written as decoded.
#include "commands/print_file.h"

namespace vandrel {

Status print_file(Prusa& prusa, const Uuid& file_id, LineOutput& out) {
  Result<std::string> reply_text = prusa.try_print_file(file_id);
  if (!reply_text) return fail(std::move(reply_text.error()));
  // Written as decoded: a reply that ends in a line feed gets a second one.
  out.write_line(*reply_text);
  return {};
}

}  // namespace vandrel
