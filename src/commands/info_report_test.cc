// The info report's text from decoded records, line by line.
#include "commands/info_report.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vandrel {
namespace {

TEST(InfoReportTest, StatusBlock) {
  const struct {
    Info info;
    const char* block;
  } cases[] = {
      {{{60.0f, 215.5f}, {"Printing"}},
       "\n--------------------\nSTATE:\tPrinting\nNOZZLE:\t215.5\nBED:\t60\n"
       "--------------------\n\n"},
      // The printer's text as it is, tab and line feed included; -0 keeps its
      // sign and beyond the float range a temperature is infinite.
      {{{-0.0f, INFINITY}, {"a\tb\nc"}},
       "\n--------------------\nSTATE:\ta\tb\nc\nNOZZLE:\tinf\nBED:\t-0\n"
       "--------------------\n\n"},
      {{{21.3f, -INFINITY}, {""}},
       "\n--------------------\nSTATE:\t\nNOZZLE:\t-inf\nBED:\t21.3\n"
       "--------------------\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_block(c.info), c.block);
}

TEST(InfoReportTest, StorageBlocksAreNumberedFromZero) {
  EXPECT_EQ(storage_blocks(StorageInfo{}), "");
  EXPECT_EQ(storage_blocks({{{"/usb/", "usb"}, {"/flash/", "Inter\tnal"}}}),
            "\n------------------\nSTORAGE: 0\n  PATH:\t/usb/\n  NAME:\tusb\n"
            "--------------------\n\n"
            "\n------------------\nSTORAGE: 1\n  PATH:\t/flash/\n"
            "  NAME:\tInter\tnal\n--------------------\n\n");
}

}  // namespace
}  // namespace vandrel
