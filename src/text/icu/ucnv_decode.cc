// The converter runs with ICU's "stop" callback, so that each malformed
// sequence returns control here: ICU's own substitution (U+001A for some
// converters) never shows, and decoding can go on from wherever the caller's
// rule says the error ends, before or after where ICU would go on.
#include "text/icu/ucnv_decode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace vandrel::icu {
namespace {

// The handle that the program holds is the UConverter itself.
UConverter* converter_of(IcuConverterHandle* handle) {
  return reinterpret_cast<UConverter*>(handle);
}

std::optional<MalformedInput::Kind> malformation(UErrorCode status) {
  switch (status) {
    case U_ILLEGAL_CHAR_FOUND:
      return MalformedInput::Kind::kIllegal;
    case U_INVALID_CHAR_FOUND:
      return MalformedInput::Kind::kUnassigned;
    case U_TRUNCATED_CHAR_FOUND:
      return MalformedInput::Kind::kTruncated;
    case U_ILLEGAL_ESCAPE_SEQUENCE:
      return MalformedInput::Kind::kBadEscape;
    case U_UNSUPPORTED_ESCAPE_SEQUENCE:
      return MalformedInput::Kind::kUnsupportedEscape;
    default:
      return std::nullopt;
  }
}

void append_code_point(char32_t code_point, std::u16string& units) {
  if (code_point < 0x10000) {
    units += static_cast<char16_t>(code_point);
  } else {
    units += static_cast<char16_t>(0xD7C0 + (code_point >> 10));
    units += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

}  // namespace

IcuConverterHandle* open_converter(const char* name) noexcept {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status) || converter == nullptr) return nullptr;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr,
                      nullptr, &status);
  if (U_FAILURE(status)) {
    ucnv_close(converter);
    return nullptr;
  }
  return reinterpret_cast<IcuConverterHandle*>(converter);
}

void close_converter(IcuConverterHandle* converter) noexcept {
  ucnv_close(converter_of(converter));
}

std::u16string decode(IcuConverterHandle* handle, std::string_view bytes,
                      RecoveryRule rule) {
  if (bytes.empty()) return {};  // ICU rejects a null source pointer
  UConverter* converter = converter_of(handle);
  ucnv_resetToUnicode(converter);
  // Most encodings give at most one UTF-16 unit per byte; more grows the
  // buffer.
  std::u16string units(bytes.size() + 16, u'\0');
  std::size_t used = 0;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* source = begin;
  while (true) {
    UChar* target = units.data() + used;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, units.data() + units.size(), &source,
                   end, nullptr, /*flush=*/true, &status);
    used = static_cast<std::size_t>(target - units.data());
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      units.resize(units.size() * 2);
      continue;
    }
    if (U_SUCCESS(status)) break;

    units.resize(used);
    const auto kind = malformation(status);
    if (!kind) {  // not a property of the input: give up on the rest
      units += kReplacementCharacter;
      return units;
    }
    char invalid[32];
    int8_t invalid_length = sizeof invalid;
    UErrorCode invalid_status = U_ZERO_ERROR;
    ucnv_getInvalidChars(converter, invalid, &invalid_length, &invalid_status);
    auto length = static_cast<std::size_t>(std::max<int8_t>(invalid_length, 0));
    // The whole input goes to ICU in one call, so the malformed bytes lie just
    // before `source`; if they somehow do not, ICU's own end of the error
    // stands.
    const auto consumed = static_cast<std::size_t>(source - begin);
    if (U_FAILURE(invalid_status) || length == 0 || length > consumed ||
        std::memcmp(source - length, invalid, length) != 0) {
      units += kReplacementCharacter;
    } else {
      const std::size_t start = consumed - length;
      const Recovery recovery = rule({*kind, bytes.substr(start), length});
      append_code_point(recovery.replacement, units);
      source = begin + std::min(bytes.size(), start + std::max<std::size_t>(
                                                          recovery.length, 1));
    }
    used = units.size();
    units.resize(used + static_cast<std::size_t>(end - source) + 16);
  }
  units.resize(used);
  return units;
}

}  // namespace vandrel::icu
