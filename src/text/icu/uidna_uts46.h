// ICU's UTS #46 processor (uidna), inside the ICU module, with the URL
// Standard's options.
#ifndef VANDREL_TEXT_ICU_UIDNA_UTS46_H_
#define VANDREL_TEXT_ICU_UIDNA_UTS46_H_

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::icu {

// UTS #46 ToASCII with CheckBidi and CheckJoiners on, nontransitional,
// UseSTD3ASCIIRules, CheckHyphens and VerifyDnsLength off. Returns the ASCII
// domain, or nullopt when ToASCII records an error that these options count
// or ICU itself fails (its data missing).
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace vandrel::icu

#endif  // VANDREL_TEXT_ICU_UIDNA_UTS46_H_
