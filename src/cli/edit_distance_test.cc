// Edit distances and the names suggested for mistyped words.
#include "cli/edit_distance.h"

#include <gtest/gtest.h>

namespace vandrel {
namespace {

// Tables pin down edit_distance on its own and then similar_name, which applies its limits to that
// distance.
TEST(EditDistanceTest, CountsSingleEdits) {
  static const struct {
    const char* from;
    const char* to;
    std::size_t distance;
  } cases[] = {
      {"", "", 0},         {"", "load", 4},       {"load", "", 4},
      {"load", "load", 0}, {"lod", "load", 1},    {"loaad", "load", 1},
      {"laod", "load", 1}, {"prnit", "print", 1}, {"info", "load", 4},
      {"Info", "info", 1}, {"ca", "abc", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.distance, edit_distance(c.from, c.to))
        << c.from << " -> " << c.to;
  }
}

// `ad` is two edits from `load`, but that is not fewer than its own two letters, so nothing is
// suggested; `upload` is also two away and passes with six.
TEST(EditDistanceTest, SuggestsANearOrBegunName) {
  const std::vector<std::string> names{"info", "load", "print", "help"};
  static const struct {
    const char* typed;
    const char* suggestion;  // "" for none
  } cases[] = {
      {"inf", "info"},    {"INFO", "info"},
      {"Load", "load"},   {"lo", "load"},
      {"p", "print"},     {"prnit", "print"},
      {"hlep", "help"},   {"printer", "print"},
      {"ad", ""},         {"x", ""},
      {"", ""},           {"status", ""},
      {"upload", "load"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.suggestion, similar_name(c.typed, names).value_or(""))
        << c.typed;
  }
}

}  // namespace
}  // namespace vandrel
