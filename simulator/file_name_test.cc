// File names from request paths, and which of them are print files.
#include "file_name.h"

#include <gtest/gtest.h>

namespace vandrel::sim {
namespace {

// The decoded cases show that only percent escapes change: "+" stays a plus sign, and hex digits
// count in either case, so %C3%A9 and %c3%a9 give the same two bytes.
TEST(FileName, DecodesTheNamesTheStorageCanHold) {
  const struct {
    const char* segment;
    const char* name;
  } cases[] = {
      {"part.bgcode", "part.bgcode"},
      {"5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35.bgcode",
       "5d0c2a4e-8f13-4b7a-9c62-0e1f4d7a8b35.bgcode"},
      {"my%20part.gcode", "my part.gcode"},
      {"%C3%A9t%c3%a9.gcode", "\xC3\xA9t\xC3\xA9.gcode"},
      {"a+b.g", "a+b.g"},
      {"x.", "x."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_file_name(c.segment), std::optional<std::string>(c.name))
        << c.segment;
  }
  // The checks run on the decoded bytes, so %2e%2e is refused for its leading dot. The last three
  // decode cleanly but are bad UTF-8: an overlong "/", a surrogate, and U+110000, one past the
  // end.
  const char* refused[] = {
      "",       ".hidden.gcode", "%2e%2e",   "a/b.gcode",   "a%2Fb.gcode",
      "a%00.g", "a%0A.g",        "a%7F.g",   "a%.g",        "a%4.g",
      "a%zz.g", "%C3.g",         "%C0%AF.g", "%ED%A0%80.g", "%F4%90%80%80.g",
  };
  for (const char* segment : refused)
    EXPECT_EQ(decode_file_name(segment), std::nullopt) << segment;
}

TEST(FileName, KnowsThePrintFileExtensions) {
  for (const char* name : {"a.g", "a.gc", "a.gco", "a.gcode", "a.bgc",
                           "a.bgcode", "A.BGCODE", "a.txt.GCode"})
    EXPECT_TRUE(is_print_file_name(name)) << name;
  // Only the text from the last dot counts, so "a.gcode.txt" is refused.
  for (const char* name :
       {"a", "a.", "a.txt", "a.gcodex", "a.bg", "gcode", "a.gcode.txt"})
    EXPECT_FALSE(is_print_file_name(name)) << name;
}

}  // namespace
}  // namespace vandrel::sim
