// The decoders of the two status replies. RapidJSON's SAX reader checks the
// JSON syntax and drives one small decoder, which fills the records through
// their typed layouts with an explicit stack; neither recurses, so a reply
// nested however deep cannot exhaust the call stack.
#include "printer/records.h"

#include <rapidjson/reader.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "base/utf8.h"
#include "printer/json_messages.h"
#include "printer/json_number.h"

namespace vandrel {
namespace {

// ---------------------------------------------------------------------------
// The layouts of the records.

// A member of a record and its JSON key, exactly as the printer spells it.
template <typename Record, typename Type>
struct Field {
  using Member = Type Record::*;
  std::string_view key;
  Member member;
};
// Clang before 17 deduces no aggregate's template arguments by itself.
template <typename Record, typename Type>
Field(std::string_view, Type Record::*) -> Field<Record, Type>;

// Each record's expectation in invalid-type messages and its fields in member
// order, which is the order of its array form and of the missing-field check.
template <typename Record>
struct Layout;

template <>
struct Layout<Telemetry> {
  static constexpr std::string_view kExpectation = "struct Telemetry";
  static constexpr std::tuple kFields{
      Field{"temp-bed", &Telemetry::temp_bed},
      Field{"temp-nozzle", &Telemetry::temp_nozzle},
  };
};

template <>
struct Layout<State> {
  static constexpr std::string_view kExpectation = "struct State";
  static constexpr std::tuple kFields{Field{"text", &State::text}};
};

template <>
struct Layout<Info> {
  static constexpr std::string_view kExpectation = "struct Info";
  static constexpr std::tuple kFields{
      Field{"telemetry", &Info::telemetry},
      Field{"state", &Info::state},
  };
};

template <>
struct Layout<Storage> {
  static constexpr std::string_view kExpectation = "struct Storage";
  static constexpr std::tuple kFields{
      Field{"path", &Storage::path},
      Field{"name", &Storage::name},
  };
  // Taken when they are true or false, skipped as unknown otherwise: they
  // never fail a reply, and have no place in the array form.
  static constexpr std::tuple kFlags{
      Field{"available", &Storage::available},
      Field{"read_only", &Storage::read_only},
  };
};

template <>
struct Layout<StorageInfo> {
  static constexpr std::string_view kExpectation = "struct StorageInfo";
  static constexpr std::tuple kFields{
      Field{"storage_list", &StorageInfo::storage_list},
  };
};

// clang-format 14 and 19 lay out a short requires expression differently.
// clang-format off
template <typename Record>
concept HasLayout = requires { Layout<Record>::kFields; };
// clang-format on

template <typename Record>
constexpr std::size_t kFieldCount =
    std::tuple_size_v<decltype(Layout<Record>::kFields)>;

// clang-format off
template <typename Record>
concept HasFlags = requires { Layout<Record>::kFlags; };
// clang-format on

template <typename Record>
constexpr std::size_t flag_count() {
  if constexpr (HasFlags<Record>) {
    return std::tuple_size_v<decltype(Layout<Record>::kFlags)>;
  } else {
    return 0;
  }
}

// Converts to the type of any member: a record of N members can be
// initialized from N of these and no more.
struct AnyMember {
  template <typename Type>
  operator Type() const;
};

template <typename Record, typename... Members>
constexpr std::size_t member_count() {
  if constexpr (requires { Record{Members{}..., AnyMember{}}; }) {
    return member_count<Record, Members..., AnyMember>();
  } else {
    return sizeof...(Members);
  }
}

template <typename Record>
constexpr auto kKeys =
    std::apply([](const auto&... fields) { return std::array{fields.key...}; },
               Layout<Record>::kFields);

// Calls `visitor` with the field of `Record` at `index` (< kFieldCount) and
// returns what it returns.
template <typename Record, typename Visitor>
bool with_field(std::size_t index, Visitor&& visitor) {
  return std::apply(
      [&](const auto&... fields) {
        std::size_t i = 0;
        bool result = false;
        const auto visit_at_index = [&](const auto& field) {
          if (i++ == index) result = visitor(field);
        };
        (visit_at_index(fields), ...);
        return result;
      },
      Layout<Record>::kFields);
}

// ---------------------------------------------------------------------------
// The reader's input.

// A RapidJSON input stream over the reply text. The stock string stream is
// copied into the reader's string and number functions, so its Tell() inside
// a handler is stale; this stream is not (StreamTraits leaves copyOptimization
// off), so the decoder always knows where the reader is.
class ReplyStream {
 public:
  using Ch = char;

  explicit ReplyStream(std::string_view text) : text_(text) {}

  // The reader takes '\0' as the end of the text.
  Ch Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  Ch Take() { return position_ < text_.size() ? text_[position_++] : '\0'; }
  std::size_t Tell() const { return position_; }

  // Only an in-place parse writes to its stream; this one never does.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// ---------------------------------------------------------------------------
// The decoder.

// Whether `text` holds the UTF-8 form of a surrogate code point (ED A0..BF).
// The reader lets a "\udc00" escape without its leading half through as one;
// everything else it decodes is checked UTF-8, which never holds one.
bool has_surrogate(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xED &&
        static_cast<unsigned char>(text[i + 1]) >= 0xA0) {
      return true;
    }
  }
  return false;
}

// A record being filled.
template <typename Record>
struct RecordFrame {
  static_assert(kFieldCount<Record> + flag_count<Record>() ==
                    member_count<Record>(),
                "the layout lists every member of the record");

  Record* record;
  bool array_form;        // given as a JSON array
  std::size_t count = 0;  // array form: the elements read so far
  std::size_t field = 0;  // object form: the field of the last key
  std::bitset<kFieldCount<Record>> filled = {};  // object form: with a value
  // Object form: the first keys of the object, for the report of a missing
  // member.
  std::vector<std::string> keys = {};
};

// How many keys of an object a missing member's report names, and how much
// of each.
constexpr std::size_t kKeysKept = 12;
constexpr std::size_t kLongestKeyKept = 40;

// A list being filled, one record for each element.
template <typename Element>
struct ListFrame {
  std::vector<Element>* list;
};

// Every record and list that a reply can nest: a layout whose member is of
// another type does not compile.
using Frame = std::variant<RecordFrame<Info>, RecordFrame<Telemetry>,
                           RecordFrame<State>, RecordFrame<StorageInfo>,
                           RecordFrame<Storage>, ListFrame<Storage>>;

// The record of a whole reply: a variant, not a template parameter of the
// decoder, so that the reader's code exists once for both replies.
using Root = std::variant<Info*, StorageInfo*>;

// Decodes the root record from the reader's events. Each handler returns
// false at the first failure, which ends the parse; failure() then says what
// failed and where.
class Decoder {
 public:
  using Ch = char;

  Decoder(Root root, const ReplyStream& stream)
      : root_(root), stream_(stream) {}

  // What failed, without its line and column, and the offset in the text
  // where it was found.
  struct Failure {
    JsonFailure details;
    std::size_t offset;
  };
  const std::optional<Failure>& failure() const { return failure_; }

  // The reader calls the bracket events before it takes the bracket, and the
  // others after it has taken the whole token: either way the failure lies at
  // the token's last character.
  bool Null() { return on_value(taken(), {JsonValue::Type::kNull}); }
  bool Bool(bool b) {
    return on_value(taken(), {.type = JsonValue::Type::kBool, .boolean = b});
  }
  bool RawNumber(const Ch* text, rapidjson::SizeType length, bool) {
    return on_value(taken(), {JsonValue::Type::kNumber, {text, length}});
  }
  bool String(const Ch* text, rapidjson::SizeType length, bool) {
    return on_string(taken(), {JsonValue::Type::kString, {text, length}});
  }
  bool StartObject() { return on_value(ahead(), {JsonValue::Type::kObject}); }
  bool StartArray() { return on_value(ahead(), {JsonValue::Type::kArray}); }
  bool Key(const Ch* text, rapidjson::SizeType length, bool) {
    return on_key(taken(), {text, length});
  }
  bool EndObject(rapidjson::SizeType) { return on_end(ahead()); }
  bool EndArray(rapidjson::SizeType) { return on_end(ahead()); }

  // With kParseNumbersAsStringsFlag every number arrives as RawNumber.
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }

 private:
  std::size_t taken() const { return stream_.Tell() - 1; }
  std::size_t ahead() const { return stream_.Tell(); }

  bool fail(std::size_t offset, std::string message) {
    failure_ = Failure{JsonFailure{std::move(message)}, offset};
    return false;
  }

  // Skipping the value of an unknown key: the reader has checked its syntax,
  // so counting its depth is all that is left to do.
  bool skipping() const { return skip_next_ || skip_depth_ > 0; }
  void skip(const JsonValue& value) {
    const bool opens = value.type == JsonValue::Type::kObject ||
                       value.type == JsonValue::Type::kArray;
    skip_next_ = false;
    if (opens) ++skip_depth_;
  }

  bool on_string(std::size_t offset, const JsonValue& value) {
    if (has_surrogate(value.text)) return fail(offset, kUnpairedSurrogate);
    return on_value(offset, value);
  }

  bool on_value(std::size_t offset, const JsonValue& value) {
    if (std::optional<bool>* flag = std::exchange(flag_next_, nullptr)) {
      if (value.type == JsonValue::Type::kBool) {
        *flag = value.boolean;
      } else {
        skip(value);
      }
      return true;
    }
    if (skipping()) {
      skip(value);
      return true;
    }
    if (frames_.empty()) {
      return std::visit(
          [&](auto* root) { return decode_into(*root, offset, value); }, root_);
    }
    return std::visit(
        [&](auto& frame) { return value_in(frame, offset, value); },
        frames_.back());
  }

  template <typename Record>
  bool value_in(RecordFrame<Record>& frame, std::size_t offset,
                const JsonValue& value) {
    std::size_t index = frame.field;
    if (frame.array_form) {
      if (frame.count == kFieldCount<Record>) {
        return fail(offset, kTrailingCharacters);
      }
      index = frame.count++;
    }
    // Decoding a record or a list adds a frame, which may move `frame`.
    Record& record = *frame.record;
    return with_field<Record>(index, [&](const auto& field) {
      return decode_into(record.*field.member, offset, value);
    });
  }

  template <typename Element>
  bool value_in(ListFrame<Element>& frame, std::size_t offset,
                const JsonValue& value) {
    return decode_into(frame.list->emplace_back(), offset, value);
  }

  // Each decode_into takes the value of one member by the member's type: a
  // float or a text is stored, a record or a list opens a frame.
  bool decode_into(float& target, std::size_t offset, const JsonValue& value) {
    if (value.type != JsonValue::Type::kNumber) {
      return fail(offset, invalid_type_message(value, "a 32-bit float"));
    }
    const std::optional<float> number = json_number_to_float(value.text);
    // Point at the number's first character, as the reader does for numbers
    // beyond its own limits.
    if (!number) return fail(offset + 1 - value.text.size(), kNumberOutOfRange);
    target = *number;
    return true;
  }

  bool decode_into(std::string& target, std::size_t offset,
                   const JsonValue& value) {
    if (value.type != JsonValue::Type::kString) {
      return fail(offset, invalid_type_message(value, "a string"));
    }
    target = std::string(value.text);
    return true;
  }

  template <typename Element>
  bool decode_into(std::vector<Element>& target, std::size_t offset,
                   const JsonValue& value) {
    if (value.type != JsonValue::Type::kArray) {
      return fail(offset, invalid_type_message(value, "a sequence"));
    }
    frames_.emplace_back(ListFrame<Element>{&target});
    return true;
  }

  template <HasLayout Record>
  bool decode_into(Record& target, std::size_t offset, const JsonValue& value) {
    const bool array_form = value.type == JsonValue::Type::kArray;
    if (!array_form && value.type != JsonValue::Type::kObject) {
      return fail(offset,
                  invalid_type_message(value, Layout<Record>::kExpectation));
    }
    frames_.emplace_back(
        RecordFrame<Record>{.record = &target, .array_form = array_form});
    return true;
  }

  bool on_key(std::size_t offset, std::string_view key) {
    if (has_surrogate(key)) return fail(offset, kUnpairedSurrogate);
    if (skipping()) return true;
    return std::visit([&](auto& frame) { return key_in(frame, offset, key); },
                      frames_.back());
  }

  template <typename Record>
  bool key_in(RecordFrame<Record>& frame, std::size_t offset,
              std::string_view key) {
    if (frame.keys.size() < kKeysKept)
      frame.keys.emplace_back(key.substr(0, kLongestKeyKept));
    for (std::size_t i = 0; i < kFieldCount<Record>; ++i) {
      if (kKeys<Record>[i] != key) continue;
      if (frame.filled.test(i)) {
        return fail(offset, duplicate_field_message(kKeys<Record>[i]));
      }
      frame.filled.set(i);
      frame.field = i;
      return true;
    }
    if constexpr (HasFlags<Record>) {
      const auto take_flag = [&](const auto& flag) {
        if (key == flag.key) flag_next_ = &(frame.record->*flag.member);
      };
      std::apply([&](const auto&... flags) { (take_flag(flags), ...); },
                 Layout<Record>::kFlags);
      if (flag_next_ != nullptr) return true;
    }
    skip_next_ = true;
    return true;
  }

  // The reader only gives keys inside objects, and the only objects outside
  // skipped values are records in object form: never called.
  template <typename Element>
  bool key_in(ListFrame<Element>&, std::size_t, std::string_view) {
    return false;
  }

  bool on_end(std::size_t offset) {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    const bool complete = std::visit(
        [&](const auto& frame) { return is_complete(frame, offset); },
        frames_.back());
    if (!complete) return false;
    frames_.pop_back();
    return true;
  }

  template <typename Record>
  bool is_complete(const RecordFrame<Record>& frame, std::size_t offset) {
    if (frame.array_form) {
      if (frame.count == kFieldCount<Record>) return true;
      return fail(offset, invalid_length_message(frame.count,
                                                 Layout<Record>::kExpectation,
                                                 kFieldCount<Record>));
    }
    for (std::size_t i = 0; i < kFieldCount<Record>; ++i) {
      if (!frame.filled.test(i)) {
        fail(offset, missing_field_message(kKeys<Record>[i]));
        JsonFailure& details = failure_->details;
        details.missing = std::string(kKeys<Record>[i]);
        details.missing_in = path_of_top();
        details.keys_there = frame.keys;
        return false;
      }
    }
    return true;
  }

  // Where the innermost frame sits in the reply: the keys and list indexes
  // of the frames around it, as "storage_list[0]".
  std::string path_of_top() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      std::visit([&path](const auto& frame) { path += step_into(frame, path); },
                 frames_[i]);
    }
    return path;
  }

  template <typename Record>
  static std::string step_into(const RecordFrame<Record>& frame,
                               const std::string& path) {
    if (frame.array_form) return "[" + std::to_string(frame.count - 1) + "]";
    return (path.empty() ? "" : ".") + std::string(kKeys<Record>[frame.field]);
  }

  template <typename Element>
  static std::string step_into(const ListFrame<Element>& frame,
                               const std::string&) {
    return "[" + std::to_string(frame.list->size() - 1) + "]";
  }

  template <typename Element>
  bool is_complete(const ListFrame<Element>&, std::size_t) {
    return true;
  }

  Root root_;
  const ReplyStream& stream_;
  std::vector<Frame> frames_;
  bool skip_next_ = false;  // the next value belongs to an unknown key
  // The flag whose value comes next, of a record in object form.
  std::optional<bool>* flag_next_ = nullptr;
  std::size_t skip_depth_ = 0;  // containers open inside a skipped value
  std::optional<Failure> failure_;
};

// Decodes `text` as a whole into a Record.
template <typename Record>
Result<Record> decode(std::string_view text) {
  // Full precision is moot for numbers read as text, and kept in case that
  // ever changes. The iterative parse keeps its nesting on the heap.
  constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag |
                              rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseValidateEncodingFlag |
                              rapidjson::kParseIterativeFlag;
  Record record;
  ReplyStream stream(text);
  Decoder decoder(&record, stream);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, decoder);
  if (decoder.failure()) {
    const auto& failure = *decoder.failure();
    JsonFailure details = failure.details;
    std::tie(details.line, details.column) =
        line_and_column(text, failure.offset);
    return fail(Error::json_error(std::move(details)));
  }
  if (result.IsError()) {
    return fail(json_error(syntax_message(result.Code(), text, result.Offset()),
                           text, result.Offset()));
  }
  // The reader stops silently at a '\0' after the value.
  if (stream.Tell() < text.size()) {
    return fail(json_error(kTrailingCharacters, text, stream.Tell()));
  }
  return record;
}

}  // namespace

Result<Info> parse_info(std::string_view text) { return decode<Info>(text); }

Result<StorageInfo> parse_storage_info(std::string_view text) {
  return decode<StorageInfo>(text);
}

}  // namespace vandrel
