// The decoders of the two status replies. RapidJSON's SAX reader checks the
// JSON syntax and drives one small decoder, which follows a table of the
// records' layouts with an explicit stack; neither recurses, so a reply nested
// however deep cannot exhaust the call stack.
#include "printer/records.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "printer/json_messages.h"
#include "printer/json_number.h"

namespace vandrel {
namespace {

// ---------------------------------------------------------------------------
// The layouts of the records.

enum class ValueKind { kFloat, kText, kRecord, kList };

struct Layout;

struct Member {
  std::string_view key;  // the JSON key, exactly as the printer spells it
  const Layout* layout;
  void* (*address)(void* record);  // where the member lives in its record
};

struct Layout {
  ValueKind kind;
  std::string_view expectation;          // what the value must be, for messages
  std::span<const Member> members = {};  // records: in member order
  const Layout* element = nullptr;       // lists: the layout of an element
  void* (*append)(void* list) = nullptr;  // lists: adds an element, returns it
};

template <typename T>
struct MemberPointer;
template <typename Record, typename Type>
struct MemberPointer<Type Record::*> {
  using RecordType = Record;
};

template <auto kMember>
void* member_address(void* record) {
  using Record = typename MemberPointer<decltype(kMember)>::RecordType;
  return &(static_cast<Record*>(record)->*kMember);
}

template <typename Element>
void* append_element(void* list) {
  return &static_cast<std::vector<Element>*>(list)->emplace_back();
}

constexpr Layout kFloatLayout{.kind = ValueKind::kFloat,
                              .expectation = "a 32-bit float"};
constexpr Layout kTextLayout{.kind = ValueKind::kText,
                             .expectation = "a string"};

constexpr Member kTelemetryMembers[] = {
    {"temp-bed", &kFloatLayout, member_address<&Telemetry::temp_bed>},
    {"temp-nozzle", &kFloatLayout, member_address<&Telemetry::temp_nozzle>},
};
constexpr Layout kTelemetryLayout{.kind = ValueKind::kRecord,
                                  .expectation = "struct Telemetry",
                                  .members = kTelemetryMembers};

constexpr Member kStateMembers[] = {
    {"text", &kTextLayout, member_address<&State::text>},
};
constexpr Layout kStateLayout{.kind = ValueKind::kRecord,
                              .expectation = "struct State",
                              .members = kStateMembers};

constexpr Member kInfoMembers[] = {
    {"telemetry", &kTelemetryLayout, member_address<&Info::telemetry>},
    {"state", &kStateLayout, member_address<&Info::state>},
};
constexpr Layout kInfoLayout{.kind = ValueKind::kRecord,
                             .expectation = "struct Info",
                             .members = kInfoMembers};

constexpr Member kStorageMembers[] = {
    {"path", &kTextLayout, member_address<&Storage::path>},
    {"name", &kTextLayout, member_address<&Storage::name>},
};
constexpr Layout kStorageLayout{.kind = ValueKind::kRecord,
                                .expectation = "struct Storage",
                                .members = kStorageMembers};

constexpr Layout kStorageListLayout{.kind = ValueKind::kList,
                                    .expectation = "a sequence",
                                    .element = &kStorageLayout,
                                    .append = append_element<Storage>};

constexpr Member kStorageInfoMembers[] = {
    {"storage_list", &kStorageListLayout,
     member_address<&StorageInfo::storage_list>},
};
constexpr Layout kStorageInfoLayout{.kind = ValueKind::kRecord,
                                    .expectation = "struct StorageInfo",
                                    .members = kStorageInfoMembers};

// ---------------------------------------------------------------------------
// Texts.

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

// Decodes one record from the reader's events into `target`, whose layout is
// `root`. Each handler returns false at the first failure, which ends the
// parse; failure() then says what failed and where.
class Decoder {
 public:
  using Ch = char;

  Decoder(const Layout& root, void* target, const ReplyStream& stream)
      : root_(root), root_target_(target), stream_(stream) {}

  // What failed and the offset in the text where it was found.
  struct Failure {
    std::string message;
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
  // A record or a list being filled.
  struct Frame {
    const Layout* layout;
    void* target;
    bool array_form = false;   // records given as a JSON array
    std::size_t count = 0;     // array form: the elements read so far
    std::uint32_t filled = 0;  // object form: one bit per member with a value
    const Member* pending = nullptr;  // object form: the member of the key
  };

  std::size_t taken() const { return stream_.Tell() - 1; }
  std::size_t ahead() const { return stream_.Tell(); }

  bool fail(std::size_t offset, std::string message) {
    failure_ = Failure{std::move(message), offset};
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
    if (has_surrogate(value.text)) {
      return fail(offset, kUnpairedSurrogate);
    }
    return on_value(offset, value);
  }

  bool on_value(std::size_t offset, const JsonValue& value) {
    if (skipping()) {
      skip(value);
      return true;
    }
    const Layout* layout = &root_;
    const Member* member = nullptr;
    Frame* parent = frames_.empty() ? nullptr : &frames_.back();
    if (parent != nullptr) {
      if (parent->layout->kind == ValueKind::kList) {
        layout = parent->layout->element;
      } else if (parent->array_form) {
        if (parent->count == parent->layout->members.size()) {
          return fail(offset, kTrailingCharacters);
        }
        member = &parent->layout->members[parent->count++];
        layout = member->layout;
      } else {
        member = std::exchange(parent->pending, nullptr);
        layout = member->layout;
      }
    }
    if (!accepts(*layout, value.type)) {
      return fail(offset, invalid_type_message(value, layout->expectation));
    }

    void* target = root_target_;
    if (parent != nullptr) {
      target = member != nullptr ? member->address(parent->target)
                                 : parent->layout->append(parent->target);
    }
    switch (layout->kind) {
      case ValueKind::kFloat: {
        const std::optional<float> number = json_number_to_float(value.text);
        // Point at the number's first character, as the reader does for
        // numbers beyond its own limits.
        if (!number) {
          return fail(offset + 1 - value.text.size(), kNumberOutOfRange);
        }
        *static_cast<float*>(target) = *number;
        break;
      }
      case ValueKind::kText:
        *static_cast<std::string*>(target) = std::string(value.text);
        break;
      case ValueKind::kRecord:
      case ValueKind::kList:
        frames_.push_back(
            {.layout = layout,
             .target = target,
             .array_form = value.type == JsonValue::Type::kArray});
        break;
    }
    return true;
  }

  static bool accepts(const Layout& layout, JsonValue::Type type) {
    switch (layout.kind) {
      case ValueKind::kFloat:
        return type == JsonValue::Type::kNumber;
      case ValueKind::kText:
        return type == JsonValue::Type::kString;
      case ValueKind::kRecord:
        return type == JsonValue::Type::kObject ||
               type == JsonValue::Type::kArray;
      case ValueKind::kList:
        return type == JsonValue::Type::kArray;
    }
    return false;
  }

  bool on_key(std::size_t offset, std::string_view key) {
    if (has_surrogate(key)) {
      return fail(offset, kUnpairedSurrogate);
    }
    if (skipping()) return true;
    // The reader only gives keys inside objects, and the only objects outside
    // skipped values are records in object form.
    Frame& record = frames_.back();
    const std::span<const Member> members = record.layout->members;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].key != key) continue;
      const std::uint32_t bit = std::uint32_t{1} << i;
      if ((record.filled & bit) != 0) {
        return fail(offset, duplicate_field_message(members[i].key));
      }
      record.filled |= bit;
      record.pending = &members[i];
      return true;
    }
    skip_next_ = true;
    return true;
  }

  bool on_end(std::size_t offset) {
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    const Frame& frame = frames_.back();
    const std::span<const Member> members = frame.layout->members;
    if (frame.layout->kind == ValueKind::kRecord) {
      if (frame.array_form && frame.count < members.size()) {
        return fail(offset, invalid_length_message(frame.count,
                                                   frame.layout->expectation,
                                                   members.size()));
      }
      for (std::size_t i = 0; !frame.array_form && i < members.size(); ++i) {
        if ((frame.filled & (std::uint32_t{1} << i)) == 0) {
          return fail(offset, missing_field_message(members[i].key));
        }
      }
    }
    frames_.pop_back();
    return true;
  }

  const Layout& root_;
  void* root_target_;
  const ReplyStream& stream_;
  std::vector<Frame> frames_;
  bool skip_next_ = false;      // the next value belongs to an unknown key
  std::size_t skip_depth_ = 0;  // containers open inside a skipped value
  std::optional<Failure> failure_;
};

// Decodes `text` as a whole into a record of `layout`.
template <typename Record>
Result<Record> decode(std::string_view text, const Layout& layout) {
  // Full precision is moot for numbers read as text, and kept in case that
  // ever changes. The iterative parse keeps its nesting on the heap.
  constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag |
                              rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseValidateEncodingFlag |
                              rapidjson::kParseIterativeFlag;
  Record record;
  ReplyStream stream(text);
  Decoder decoder(layout, &record, stream);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, decoder);
  if (decoder.failure()) {
    const Decoder::Failure& failure = *decoder.failure();
    return fail(json_error(failure.message, text, failure.offset));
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

Result<Info> parse_info(std::string_view text) {
  return decode<Info>(text, kInfoLayout);
}

Result<StorageInfo> parse_storage_info(std::string_view text) {
  return decode<StorageInfo>(text, kStorageInfoLayout);
}

}  // namespace vandrel
