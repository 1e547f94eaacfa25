// One step per byte read, or per reading past the end, as in the Standard's
// handler; where it "restores" bytes to the input, the read position steps
// back, so that they are read again in the new state.
#include "text/iso_2022_jp.h"

#include <cstddef>
#include <optional>

#include "base/utf8.h"
#include "text/multi_byte_index.h"

namespace vandrel {
namespace {

constexpr int kEndOfInput = -1;
constexpr int kEsc = 0x1B;

enum class State {
  kAscii,
  kRoman,
  kKatakana,
  kLeadByte,
  kTrailByte,
  kEscapeStart,
  kEscape,
};

bool in_range(int byte, int low, int high) {
  return byte >= low && byte <= high;
}

// The mode that ESC, `lead` and `byte` switch to, if they are one of the
// four escape sequences.
std::optional<State> escape_target(int lead, int byte) {
  if (lead == 0x28 && byte == 0x42) return State::kAscii;
  if (lead == 0x28 && byte == 0x4A) return State::kRoman;
  if (lead == 0x28 && byte == 0x49) return State::kKatakana;
  if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) return State::kLeadByte;
  return std::nullopt;
}

class Iso2022JpDecoder {
 public:
  Iso2022JpDecoder(std::string_view bytes, std::string& text)
      : jis0208_(multi_byte_index(MultiByteIndexName::kJis0208)),
        bytes_(bytes),
        text_(text) {}

  void run() {
    while (step(read())) {
    }
  }

 private:
  int read() {
    if (next_ == bytes_.size()) return kEndOfInput;
    return static_cast<unsigned char>(bytes_[next_++]);
  }
  // The last `count` bytes read are read again.
  void restore(std::size_t count) { next_ -= count; }
  void emit(char32_t code_point) { append_utf8(code_point, text_); }
  void error() { append_utf8(kReplacementCharacter, text_); }

  // Handles `byte` in the current state; returns false when decoding is
  // finished.
  bool step(int byte);
  // A byte other than ESC in one of the four modes.
  void decode_in_mode(int byte);

  const MultiByteIndex& jis0208_;
  std::string_view bytes_;
  std::string& text_;
  std::size_t next_ = 0;
  State state_ = State::kAscii;
  // The mode that the last escape sequence chose, which a failed escape
  // sequence returns to.
  State output_state_ = State::kAscii;
  int lead_ = 0;
  // Whether nothing has been decoded since the last escape sequence: a second
  // one right after it is an error, so that escape sequences cannot hide
  // text.
  bool output_ = false;
};

bool Iso2022JpDecoder::step(int byte) {
  switch (state_) {
    case State::kAscii:
    case State::kRoman:
    case State::kKatakana:
    case State::kLeadByte:
      if (byte == kEndOfInput) return false;
      if (byte == kEsc) {
        state_ = State::kEscapeStart;
      } else {
        output_ = false;
        decode_in_mode(byte);
      }
      return true;
    case State::kTrailByte:
      if (byte == kEsc) {
        state_ = State::kEscapeStart;
        error();
        return true;
      }
      state_ = State::kLeadByte;
      if (in_range(byte, 0x21, 0x7E)) {
        const auto pointer =
            static_cast<std::size_t>((lead_ - 0x21) * 94 + byte - 0x21);
        const char32_t code_point = jis0208_[pointer];
        if (code_point != kNoCodePoint) {
          emit(code_point);
          return true;
        }
      }
      // A line feed here is an error too, not a return to ASCII.
      error();
      return true;
    case State::kEscapeStart:
      if (byte == 0x24 || byte == 0x28) {
        lead_ = byte;
        state_ = State::kEscape;
        return true;
      }
      if (byte != kEndOfInput) restore(1);
      output_ = false;
      state_ = output_state_;
      error();
      return true;
    case State::kEscape: {
      const int lead = lead_;
      lead_ = 0;
      if (const std::optional<State> mode = escape_target(lead, byte)) {
        state_ = output_state_ = *mode;
        if (output_) error();
        output_ = true;
        return true;
      }
      // Only the ESC is the error: the bytes after it, even one cut off by
      // the end of the input, are decoded again in the mode before it.
      restore(byte == kEndOfInput ? 1 : 2);
      output_ = false;
      state_ = output_state_;
      error();
      return true;
    }
  }
  return false;
}

void Iso2022JpDecoder::decode_in_mode(int byte) {
  switch (state_) {
    case State::kRoman:
      // JIS X 0201 Roman has the yen sign and the overline where ASCII has
      // the backslash and the tilde.
      if (byte == 0x5C) return emit(U'\u00A5');
      if (byte == 0x7E) return emit(U'\u203E');
      [[fallthrough]];
    case State::kAscii:
      // Shift out and shift in are not part of ISO-2022-JP.
      if (byte <= 0x7F && byte != 0x0E && byte != 0x0F)
        return emit(static_cast<char32_t>(byte));
      return error();
    case State::kKatakana:
      if (in_range(byte, 0x21, 0x5F))
        return emit(static_cast<char32_t>(0xFF61 - 0x21 + byte));
      return error();
    default:  // the lead byte of a JIS X 0208 pair
      if (!in_range(byte, 0x21, 0x7E)) return error();
      lead_ = byte;
      state_ = State::kTrailByte;
  }
}

}  // namespace

void decode_iso_2022_jp(std::string_view bytes, std::string& text) {
  Iso2022JpDecoder(bytes, text).run();
}

}  // namespace vandrel
