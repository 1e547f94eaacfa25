// UTS #46 ToASCII, the domain mapping of internationalised host names, done
// by ICU in the ICU module (text/icu_loader.h), which the first call loads.
#ifndef VANDREL_TEXT_UTS46_H_
#define VANDREL_TEXT_UTS46_H_

#include <optional>
#include <string>
#include <string_view>

namespace vandrel {

// UTS #46 ToASCII with the URL Standard's options: CheckBidi and
// CheckJoiners on, nontransitional, UseSTD3ASCIIRules, CheckHyphens and
// VerifyDnsLength off. Returns the ASCII domain, or nullopt when ToASCII
// records an error that these options count or when the ICU module cannot be
// loaded (icu_module() then says why).
std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace vandrel

#endif  // VANDREL_TEXT_UTS46_H_
