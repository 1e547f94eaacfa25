#include "config/toml_depth.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vandrel {
namespace {

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(FindExcessNestingTest, CountsHeadersKeysAndBrackets) {
  const struct {
    std::string text;
    std::size_t max_depth;
    std::optional<std::size_t> at;
  } cases[] = {
      {"", 0, std::nullopt},
      {"a = 1", 1, std::nullopt},
      {"a = 1", 0, 2},
      // Every part of a key is a level; the "=" makes the last one.
      {"a.b.c = 1", 3, std::nullopt},
      {"a.b.c = 1", 2, 6},
      {"a . b = 1", 1, 6},
      {"\"a.b\".'c.d' = 1", 2, std::nullopt},
      // Dots in values are no levels.
      {"x = [1.5, 2.5, 3.5, 1979-05-27T07:32:00.999]", 2, std::nullopt},
      {"x = 1.5\ny = 2.5\n", 1, std::nullopt},
      // Headers: their parts, an array of tables one more, and the keys
      // under them; each header starts afresh.
      {"[a.b.c]\nd = 1", 4, std::nullopt},
      {"[a.b.c]\nd = 1", 3, 10},
      {"  [a.b]\n", 1, 4},
      {"[[a]]\nb = 1", 2, 8},
      {"[a.b.c]\n[d]\ne = 1", 3, std::nullopt},
      {"\xEF\xBB\xBF[a.b]", 1, 5},
      // Arrays and inline tables; a comma goes back to the container's own
      // level.
      // A key and the inline table of its value are a level each.
      {"x = {a = {b = 1}}", 3, 9},
      {"x = {a = {b = 1}}", 4, 12},
      {"x = {a = {b = 1}}", 5, std::nullopt},
      {"x = {a.b = 1, c = 2}", 4, std::nullopt},
      {"x = {a.b = 1, c = 2}", 3, 9},
      {"x = [[1], [2], [3]]", 3, std::nullopt},
      {"x = [[1], [[2]]]", 3, 11},
      {"x = {}\ny = {}", 2, std::nullopt},
      // Arrays go on over lines.
      {"x = [\n[\n[1]]]", 3, 8},
      {"x = [\n{a.b = 1},\n{c = 2}\n]", 5, std::nullopt},
      {"x = [\n{a.b = 1},\n{c = 2}\n]", 4, 11},
      // Strings and comments hide what they hold.
      {"x = \"[[[a.b\" # [[[ a.b\n", 1, std::nullopt},
      {"x = 'a.b[[' # [[\ny = 1", 1, std::nullopt},
      {"x = \"a\\\"[[\"\ny = [[1]]", 3, std::nullopt},
      {"x = \"a\\\"[[\"\ny = [[1]]", 2, 17},
      {"x = \"\"\"\n[a.b.c]\n\"\"\"\ny = 1", 1, std::nullopt},
      {"x = '''\n[a.b.c]\n'''\ny = 1", 1, std::nullopt},
      {"x = '''a''''' \n[a.b]", 1, 17},
      {"x = \"\"\"a\"\"\"\"\"\n[a.b]", 1, 16},
      {"# [a.b.c]\nx = 1", 1, std::nullopt},
      // Unterminated strings end with their line or with the text.
      {"x = \"abc", 1, std::nullopt},
      {"x = \"abc\n[a.b]", 1, 11},
      {"x = \"\"\"abc", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_excess_nesting(c.text, c.max_depth), c.at)
        << c.text << " at most " << c.max_depth;
  }
}

TEST(FindExcessNestingTest, StopsAtTheFirstLevelTooMany) {
  // The 1001st level of each.
  EXPECT_EQ(find_excess_nesting("x" + repeated(".a", 100000) + " = 1", 1000),
            2 * 1001 - 1);
  EXPECT_EQ(find_excess_nesting("[x" + repeated(".a", 100000) + "]", 1000),
            2 + 2 * 999);
  EXPECT_EQ(find_excess_nesting("x = " + repeated("[", 100000), 1000), 4 + 999);
  EXPECT_EQ(find_excess_nesting("x = " + repeated("{a = ", 100000), 1000),
            4 + 5 * 499 + 3);
}

}  // namespace
}  // namespace vandrel
