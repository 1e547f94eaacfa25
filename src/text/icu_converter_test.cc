#include "text/icu_converter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vandrel {
namespace {

std::vector<MalformedInput> seen;

Recovery record_and_skip_two(const MalformedInput& malformed) {
  seen.push_back(malformed);
  return {2, U'?'};
}

TEST(IcuConverterTest, UnknownConverterIsNone) {
  EXPECT_FALSE(IcuConverter::open("no-such-converter").has_value());
}

TEST(IcuConverterTest, RuleSeesEachMalformedSequenceAndDecidesItsEnd) {
  auto converter = IcuConverter::open("Shift_JIS");
  ASSERT_TRUE(converter.has_value());
  seen.clear();
  // 0x85 0x40 is unmapped; 0x81 cannot be followed by 0xFD, which the rule
  // takes into the error; 0x82 is cut off.
  EXPECT_EQ(converter->decode("\x85\x40x\x81\xFD"
                              "Ab\x82",
                              record_and_skip_two),
            u"?x?Ab?");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, MalformedInput::Kind::kUnassigned);
  EXPECT_EQ(seen[0].length, 2u);
  EXPECT_EQ(seen[0].rest,
            "\x85\x40x\x81\xFD"
            "Ab\x82");
  EXPECT_EQ(seen[1].kind, MalformedInput::Kind::kIllegal);
  EXPECT_EQ(seen[1].length, 1u);
  EXPECT_EQ(seen[1].rest,
            "\x81\xFD"
            "Ab\x82");
  EXPECT_EQ(seen[2].kind, MalformedInput::Kind::kTruncated);
  EXPECT_EQ(seen[2].rest, "\x82");
}

TEST(IcuConverterTest, MovesAndStartsEachDecodeAfresh) {
  auto opened = IcuConverter::open("ISO-2022-JP");
  ASSERT_TRUE(opened.has_value());
  IcuConverter converter = std::move(*opened);
  // The first input leaves the converter in JIS X 0208 mode.
  EXPECT_EQ(converter.decode("\x1B$B$\"", recover_as_icu_found), u"\u3042");
  EXPECT_EQ(converter.decode("$\"", recover_as_icu_found), u"$\"");
}

}  // namespace
}  // namespace vandrel
