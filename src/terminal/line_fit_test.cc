// Parts that shrink and go in the order of their importance.
#include "terminal/line_fit.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

TEST(LineFitTest, LeastImportantPartsShrinkFirst) {
  const std::vector<LinePart> parts = {
      {{"label", ""}, 1, ""},
      {{"42%"}, 9, " "},
      {{"(1.5 MiB of 8.0 MiB)", "(1.5/8.0 MiB)", ""}, 2, " "},
      {{"0:27 left", "0:27"}, 8, ", "},
  };
  const struct {
    std::size_t columns;
    std::string line;
  } cases[] = {
      {80, "label 42% (1.5 MiB of 8.0 MiB), 0:27 left"},
      {41, "label 42% (1.5 MiB of 8.0 MiB), 0:27 left"},
      // The label goes first, and with it the separator after it.
      {40, "42% (1.5 MiB of 8.0 MiB), 0:27 left"},
      {35, "42% (1.5 MiB of 8.0 MiB), 0:27 left"},
      {34, "42% (1.5/8.0 MiB), 0:27 left"},
      {27, "42%, 0:27 left"},
      {13, "42%, 0:27"},
      // Nothing narrower is left: the line is cut.
      {6, "42%, 0"},
      {0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_line(parts, c.columns), c.line) << c.columns;
  }
}

TEST(LineFitTest, EqualImportanceShrinksTheLaterPartFirst) {
  const std::vector<LinePart> parts = {{{"aaaa", "a"}, 1, ""},
                                       {{"bbbb", "b"}, 1, "-"}};
  EXPECT_EQ(fit_line(parts, 8), "aaaa-b");
  EXPECT_EQ(fit_line(parts, 5), "a-b");
}

TEST(LineFitTest, PartsWithoutFormsAreLeftOut) {
  EXPECT_EQ(fit_line({{{}, 5, ", "}, {{"x"}, 1, "; "}, {{}, 2, "; "}}, 10),
            "x");
}

}  // namespace
}  // namespace vandrel
