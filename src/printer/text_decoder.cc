// Placeholder until the decoder lands: passes bytes through.
#include "printer/text_decoder.h"

namespace vandrel {

std::string decode_reply_text(std::string_view, std::string_view body) {
  return std::string(body);
}

}  // namespace vandrel
