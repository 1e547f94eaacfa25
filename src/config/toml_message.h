// The TOML reader's syntax-error descriptions with the document's own text left
// out: the configuration file holds the printer's API key, and an error report
// must not repeat it.
#ifndef VANDREL_CONFIG_TOML_MESSAGE_H_
#define VANDREL_CONFIG_TOML_MESSAGE_H_

#include <string>
#include <string_view>

namespace vandrel {

// Returns `description`, a syntax-error description of the TOML reader, with
// every piece of quoted document text replaced: a character that was found by
// its class ("a letter", "a digit", "a non-ASCII character"; punctuation and
// escaped control characters stay), a redefined key, an inserted key and a
// number by what they are. Any other quoted text that is not one of the
// reader's own short literals becomes "<redacted>".
std::string redact_toml_message(std::string_view description);

}  // namespace vandrel

#endif  // VANDREL_CONFIG_TOML_MESSAGE_H_
