// The fields of /proc/meminfo and /proc/self/status, and which figure bounds
// the memory of the process.
#include "base/available_memory.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vandrel {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

TEST(AvailableMemoryTest, ProcFieldsInBytes) {
  const std::string meminfo =
      "MemTotal:       16384000 kB\n"
      "MemFree:          812344 kB\n"
      "MemAvailable:    9876543 kB\n"
      "Buffers:\t 1024 kB\n"
      "Hugepagesize:       2048 kB";
  const struct {
    std::string_view name;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"MemTotal", std::uint64_t{16384000} * 1024},
      {"MemAvailable", std::uint64_t{9876543} * 1024},
      {"Buffers", 1024 * 1024},
      {"Hugepagesize", 2048 * 1024},  // the last line, without a line feed
      {"MemFre", std::nullopt},       // a name is matched whole
      {"Free", std::nullopt},
      {"SwapTotal", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(proc_field_bytes(meminfo, c.name), c.bytes) << c.name;

  EXPECT_EQ(proc_field_bytes("VmData: x kB\n", "VmData"), std::nullopt);
  EXPECT_EQ(proc_field_bytes("VmData:\n", "VmData"), std::nullopt);
  EXPECT_EQ(proc_field_bytes("VmData: 99999999999999999999 kB\n", "VmData"),
            std::nullopt);
  EXPECT_EQ(proc_field_bytes("", "VmData"), std::nullopt);
}

TEST(AvailableMemoryTest, TheLeastFigureBounds) {
  const struct {
    const char* name;
    MemoryFigures figures;
    std::uint64_t available;
  } cases[] = {
      {"nothing known", {}, kUnbounded},
      {"MemAvailable alone", {1000 * kMiB, {}, 0, {}, 0}, 1000 * kMiB},
      {"address space",
       {1000 * kMiB, 300 * kMiB, 55 * kMiB, {}, 0},
       245 * kMiB},
      {"data", {1000 * kMiB, {}, 0, 200 * kMiB, 10 * kMiB}, 190 * kMiB},
      {"both limits",
       {{}, 300 * kMiB, 55 * kMiB, 200 * kMiB, 10 * kMiB},
       190 * kMiB},
      {"MemAvailable below the limits",
       {100 * kMiB, 300 * kMiB, 55 * kMiB, 200 * kMiB, 10 * kMiB},
       100 * kMiB},
      {"a limit already reached",
       {1000 * kMiB, 50 * kMiB, 55 * kMiB, {}, 0},
       0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(available_memory(c.figures), c.available) << c.name;
}

// This process's own figures are there and bounded by MemAvailable.
TEST(AvailableMemoryTest, OfThisProcess) {
  const std::uint64_t available = available_memory();
  EXPECT_GT(available, 0u);
  EXPECT_LT(available, kUnbounded);
}

}  // namespace
}  // namespace vandrel
