// The four accepted UUID text forms, the reason for each kind of rejected
// text, the canonical text, and the version and variant of random UUIDs.
#include "base/uuid.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel {
namespace {

// Checks parse_uuid against tables of accepted and rejected texts, and new_random_uuid by the bits
// that it must set. Accepted texts go through parse_uuid and back through to_string, so that all
// spellings of one value must meet in one canonical text. Rejected texts are compared with the
// complete message, which makes the wording and the order of the parser's checks part of what is
// tested. The random test ends by feeding its values through the same round trip.
TEST(UuidTest, ParsesTheFourFormsInEitherCase) {
  static const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"67e5504410b1426f9247bb680e5fe0c8",
       "67e55044-10b1-426f-9247-bb680e5fe0c8"},
      {"67E5504410B1426F9247BB680E5FE0C8",
       "67e55044-10b1-426f-9247-bb680e5fe0c8"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c8",
       "67e55044-10b1-426f-9247-bb680e5fe0c8"},
      {"67E55044-10b1-426F-9247-Bb680E5fE0c8",
       "67e55044-10b1-426f-9247-bb680e5fe0c8"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8}",
       "67e55044-10b1-426f-9247-bb680e5fe0c8"},
      {"urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8",
       "67e55044-10b1-426f-9247-bb680e5fe0c8"},
      // Neither a version nor a variant is required.
      {"00000000000000000000000000000000",
       "00000000-0000-0000-0000-000000000000"},
      {"{00000000-0000-0000-0000-000000000000}",
       "00000000-0000-0000-0000-000000000000"},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff",
       "ffffffff-ffff-ffff-ffff-ffffffffffff"},
      {"urn:uuid:0123abcd-4567-89ef-0123-456789abcdef",
       "0123abcd-4567-89ef-0123-456789abcdef"},
  };
  for (const auto& c : cases) {
    const auto uuid = parse_uuid(c.text);
    // The message operands are evaluated only when the check fails, so error() is not called on a
    // result that holds a value. ASSERT, unlike EXPECT, leaves the test here, which keeps the next
    // line from dereferencing a failed result; the rows after it are then not run.
    ASSERT_TRUE(uuid.has_value()) << c.text << ": " << uuid.error();
    EXPECT_EQ(c.canonical, to_string(*uuid)) << c.text;
  }
}

// The round trip through to_string would not notice a byte order that both functions got wrong in
// the same way, so the bytes are compared directly. The first digit of a pair is the high half:
// `0` and `1` give bytes[0] = 0x01. The second half of the text repeats the digits with upper-case
// letters and must give the same eight bytes.
TEST(UuidTest, DigitsGiveTheBytesInOrder) {
  const auto uuid = parse_uuid("0123456789abcdef0123456789ABCDEF");
  ASSERT_TRUE(uuid.has_value());
  const Uuid expected{{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01,
                       0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  EXPECT_EQ(expected, *uuid);
}

TEST(UuidTest, RejectsWithTheFirstReasonThatApplies) {
  static const struct {
    // Many rows have more than one fault, to pin down which is reported. `xyz` also has the wrong
    // length, but the character scan runs first. `67e5504-410b1-...` has groups of 7 and 5 where 8
    // and 4 are due, and group 0 is named because groups are measured from the left. `----` has
    // four hyphens, so the count of five groups passes and the empty group 0 fails.
    const char* text;
    // Positions count from 1 but groups from 0. After `urn:uuid:` is removed the offset is 9, so a
    // `{` at index 0 of the rest is reported at 9 + 0 + 1 = 10. In `\\xff` the doubled backslash
    // stands for the four visible characters that the parser writes for a byte that starts no
    // UTF-8 sequence.
    const char* reason;
  } cases[] = {
      // Invalid characters come first, wherever they are; the position counts
      // bytes from 1 in the whole text, wrapping included.
      {"67e5504410b1426f9247bb680e5fe0cg",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `g` at 32"},
      {"xyz",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `x` at 1"},
      {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `U` at 1"},
      {"urn:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `u` at 1"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `{` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c8}",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `}` at 37"},
      {"{urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8}",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `u` at 2"},
      {"urn:uuid:{67e55044-10b1-426f-9247-bb680e5fe0c8}",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `{` at 10"},
      {"67e55044_10b1_426f_9247_bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `_` at 9"},
      {" 67e55044-10b1-426f-9247-bb680e5fe0c8",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found ` ` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c\xC3\xA9",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `\xC3\xA9` at 36"},
      {"{\xF0\x9F\x98\x80}",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `\xF0\x9F\x98\x80` at 2"},
      {"ab\xFF",
       "invalid character: expected an optional prefix of `urn:uuid:` "
       "followed by [0-9a-fA-F-], found `\\xff` at 3"},
      // Bare digits are the simple form; the length is that of the text.
      {"", "invalid length: expected length 32 for simple format, found 0"},
      {"abc", "invalid length: expected length 32 for simple format, found 3"},
      {"67e5504410b1426f9247bb680e5fe0c",
       "invalid length: expected length 32 for simple format, found 31"},
      {"67e5504410b1426f9247bb680e5fe0c8a",
       "invalid length: expected length 32 for simple format, found 33"},
      {"67e5504410b1426f9247bb680e5fe0c8abcdef",
       "invalid length: expected length 32 for simple format, found 38"},
      // Hyphens or a wrapping make it a hyphenated form: first the groups are
      // counted, then measured.
      {"{}", "invalid group count: expected 5, found 1"},
      {"urn:uuid:", "invalid group count: expected 5, found 1"},
      {"{67e5504410b1426f9247bb680e5fe0c8}",
       "invalid group count: expected 5, found 1"},
      {"urn:uuid:67e5504410b1426f9247bb680e5fe0c8",
       "invalid group count: expected 5, found 1"},
      {"-", "invalid group count: expected 5, found 2"},
      {"67e55044-10b1-426f-9247bb680e5fe0c8",
       "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8",
       "invalid group count: expected 5, found 6"},
      {"----", "invalid group length in group 0: expected 8, found 0"},
      {"67e5504-410b1-426f-9247-bb680e5fe0c8",
       "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b14-26f-9247-bb680e5fe0c8",
       "invalid group length in group 1: expected 4, found 5"},
      {"67e55044-10b1-426f9-247-bb680e5fe0c8",
       "invalid group length in group 2: expected 4, found 5"},
      {"67e55044-10b1-426f-92470-bb680e5fe0c",
       "invalid group length in group 3: expected 4, found 5"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c",
       "invalid group length in group 4: expected 12, found 11"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c}",
       "invalid group length in group 4: expected 12, found 11"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c",
       "invalid group length in group 4: expected 12, found 11"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8a",
       "invalid group length in group 4: expected 12, found 13"},
  };
  for (const auto& c : cases) {
    const auto uuid = parse_uuid(c.text);
    // error() may be read only from a failed result, so a text that is wrongly accepted has to
    // stop the test here.
    ASSERT_FALSE(uuid.has_value()) << c.text;
    EXPECT_EQ(c.reason, uuid.error()) << c.text;
  }
}

TEST(UuidTest, RandomUuidsAreVersion4Variant10) {
  const auto first = new_random_uuid();
  const auto second = new_random_uuid();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // Six of the 128 bits are fixed, so two good values coincide with a chance of 1 in 2^122. Bytes
  // left at their initial zeros would make the two equal and fail here.
  EXPECT_NE(*first, *second);
  for (const Uuid& uuid : {*first, *second}) {
    const std::string text = to_string(uuid);
    // Eight digits, a hyphen, four digits and a hyphen come before index 14, which is therefore
    // the high half of byte 6, where the version is.
    EXPECT_EQ('4', text[14]) << text;
    // The mask keeps the top two bits, which must be 10; the other six are random, so the byte
    // lies between 0x80 and 0xBF.
    EXPECT_EQ(0x80, uuid.bytes[8] & 0xC0) << text;
    EXPECT_EQ(uuid, parse_uuid(text).value());
  }
}

}  // namespace
}  // namespace vandrel
