// The one place that calls ICU's UTS #46. ICU has no switches for
// CheckHyphens and VerifyDnsLength, so the errors that only those checks
// raise are ignored here.
#include "text/icu/uidna_uts46.h"

#include <unicode/uidna.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/ascii.h"

namespace vandrel::icu {
namespace {

struct UidnaCloser {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};
using UidnaHandle = std::unique_ptr<UIDNA, UidnaCloser>;

// The UTS #46 processor, opened on first use. Null when ICU cannot open it
// (its data missing).
const UIDNA* uts46() {
  static const UidnaHandle handle = [] {
    UErrorCode status = U_ZERO_ERROR;
    UidnaHandle opened(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                           UIDNA_NONTRANSITIONAL_TO_ASCII |
                                           UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                       &status));
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return handle.get();
}

// The errors that only CheckHyphens and VerifyDnsLength raise.
constexpr std::uint32_t kUncheckedErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// One of ICU's two UTF-8 name conversions.
using NameConversion = decltype(&uidna_nameToASCII_UTF8);

// Runs one of ICU's UTF-8 name conversions and stores its error bits in
// `errors`. Returns nullopt when ICU itself fails.
std::optional<std::string> convert_name(NameConversion convert,
                                        std::string_view name,
                                        std::uint32_t& errors) {
  const UIDNA* idna = uts46();
  constexpr std::size_t kMaxLength = std::numeric_limits<int32_t>::max() / 4;
  if (idna == nullptr || name.size() > kMaxLength) return std::nullopt;
  // Mapping can lengthen a name; a second call gets the size ICU asked for.
  std::string output(name.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info{};
    info.size = static_cast<int16_t>(sizeof(UIDNAInfo));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = convert(
        idna, name.data(), static_cast<int32_t>(name.size()), output.data(),
        static_cast<int32_t>(output.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      output.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) || length < 0) return std::nullopt;
    output.resize(static_cast<std::size_t>(length));
    errors = info.errors;
    return output;
  }
  return std::nullopt;
}

bool starts_with_xn(std::string_view label) {
  return equals_ignoring_ascii_case(label.substr(0, 4), "xn--");
}

// With CheckHyphens off, UTS #46 still forbids a label that Punycode decodes
// to something beginning with "xn--"; ICU reports that case only among its
// hyphen errors, so the decoded labels are looked at here.
bool has_decoded_xn_label(std::string_view ascii_domain) {
  std::uint32_t errors = 0;
  const auto unicode =
      convert_name(uidna_nameToUnicodeUTF8, ascii_domain, errors);
  if (!unicode) return true;
  std::string_view rest = *unicode;
  for (;;) {
    const std::size_t dot = rest.find('.');
    if (starts_with_xn(rest.substr(0, dot))) return true;
    if (dot == std::string_view::npos) return false;
    rest.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  std::uint32_t errors = 0;
  auto ascii = convert_name(uidna_nameToASCII_UTF8, domain, errors);
  if (!ascii || (errors & ~kUncheckedErrors) != 0) return std::nullopt;
  if ((errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && has_decoded_xn_label(*ascii))
    return std::nullopt;
  return ascii;
}

}  // namespace vandrel::icu
