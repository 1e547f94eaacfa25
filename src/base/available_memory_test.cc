// The fields of /proc/meminfo and /proc/self/status, the cgroup limits, and
// which figure bounds the memory of the process.
#include "base/available_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "temp_dir.h"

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
      {"MemAvailable alone", {1000 * kMiB, {}, 0, {}, 0, {}}, 1000 * kMiB},
      {"address space",
       {1000 * kMiB, 300 * kMiB, 55 * kMiB, {}, 0, {}},
       245 * kMiB},
      {"data", {1000 * kMiB, {}, 0, 200 * kMiB, 10 * kMiB, {}}, 190 * kMiB},
      {"both limits",
       {{}, 300 * kMiB, 55 * kMiB, 200 * kMiB, 10 * kMiB, {}},
       190 * kMiB},
      {"MemAvailable below the limits",
       {100 * kMiB, 300 * kMiB, 55 * kMiB, 200 * kMiB, 10 * kMiB, {}},
       100 * kMiB},
      {"a limit already reached",
       {1000 * kMiB, 50 * kMiB, 55 * kMiB, {}, 0, {}},
       0},
      {"the cgroup", {1000 * kMiB, {}, 0, {}, 0, 300 * kMiB}, 300 * kMiB},
      {"the cgroup above the rest",
       {100 * kMiB, 300 * kMiB, 55 * kMiB, {}, 0, 800 * kMiB},
       100 * kMiB},
  };
  for (const auto& c : cases)
    EXPECT_EQ(available_memory(c.figures), c.available) << c.name;
}

// A cgroup file system laid out in a folder: the unified hierarchy at its
// root, a version 1 memory hierarchy under memory/.
class CgroupTree {
 public:
  CgroupTree() {
    write("a/memory.max", "500000\n");
    write("a/memory.current", "100000\n");
    write("a/b/memory.max", "max\n");
    write("a/b/memory.current", "90000\n");
    write("a/b/c/memory.max", "1000000\n");  // above the one of a
    write("a/b/c/memory.current", "50000\n");
    write("full/memory.max", "4096\n");
    write("full/memory.current", "8192\n");  // over its limit: no room
    write("odd/memory.max", "12 kB\n");
    write("memory/docker/x/memory.limit_in_bytes", "300000\n");
    write("memory/docker/x/memory.usage_in_bytes", "100000\n");
    write("memory/memory.limit_in_bytes", "9223372036854771712\n");
    write("memory/memory.usage_in_bytes", "8000000\n");
    // 300 MiB, of which 200 MB is file cache that the kernel reclaims.
    write("cached/memory.max", "314572800\n");
    write("cached/memory.current", "220000000\n");
    write("cached/memory.stat",
          "anon 19000000\nfile 201000000\nactive_file 1000000\n"
          "inactive_file 200000000\nslab 5\n");
    write("cached/in/memory.max", "max\n");
    write("cached/in/memory.current", "100\n");
    write("cached/in/memory.stat", "inactive_file 0\n");
    // Figures read a moment apart, more cache than use.
    write("stale/memory.max", "1000\n");
    write("stale/memory.current", "400\n");
    write("stale/memory.stat", "inactive_file 900\n");
    write("odd_stat/memory.max", "1000\n");
    write("odd_stat/memory.current", "400\n");
    write("odd_stat/memory.stat", "inactive_file x\ninactive_file 300\n");
    write("memory/cached/memory.limit_in_bytes", "314572800\n");
    write("memory/cached/memory.usage_in_bytes", "220000000\n");
    // Version 1's total_ fields count the cgroups below as its usage does.
    write("memory/cached/memory.stat",
          "cache 201000000\ninactive_file 1000\n"
          "total_cache 201000000\ntotal_inactive_file 200000000\n");
  }
  const std::string& root() const { return dir_.path(); }

 private:
  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir_.path() + "/" + name;
    std::filesystem::create_directories(path.parent_path());
    dir_.write_file(name, text);
  }
  testing::TempDir dir_;
};

TEST(AvailableMemoryTest, CgroupLimitsUpToTheRoot) {
  const CgroupTree tree;
  const struct {
    const char* proc_self_cgroup;
    std::optional<std::uint64_t> room;
  } cases[] = {
      {"0::/a\n", 400000},
      {"0::/a/b\n", 400000},  // no limit of its own: its parent's
      {"0::/a/b/c\n", 400000},
      {"0::/full\n", 0},
      {"0::/\n", std::nullopt},      // the root has no memory.max
      {"0::/odd\n", std::nullopt},   // not a number
      {"0::/none\n", std::nullopt},  // no such cgroup
      {"0::/../a\n", std::nullopt},  // outside the namespace's view
      {"4:memory:/docker/x\n0::/\n", 200000},
      {"7:cpu,memory:/docker/x\n", 200000},
      {"7:memoryless:/docker/x\n", std::nullopt},
      {"4:memory:/\n", 9223372036854771712u - 8000000},
      {"4:memory:/docker/x\n0::/a\n", 200000},
      {"12:pids:/a\n1:name=systemd:/a\n0::/a", 400000},  // no line feed
      {"", std::nullopt},
      {"garbage\n::\n", std::nullopt},
      // Reclaimable file cache is room: 300 MiB less 20 MB in use.
      {"0::/cached\n", 294572800},
      {"0::/cached/in\n", 294572800},
      {"4:memory:/cached\n", 294572800},
      {"0::/stale\n", 1000},
      {"0::/odd_stat\n", 600},  // the first such line, not a number: none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cgroup_memory_room(c.proc_self_cgroup, tree.root()), c.room)
        << c.proc_self_cgroup;
  }
  EXPECT_EQ(cgroup_memory_room("0::/a\n", tree.root() + "/missing"),
            std::nullopt);
}

// This process's own figures are there and bounded by MemAvailable.
TEST(AvailableMemoryTest, OfThisProcess) {
  const std::uint64_t available = available_memory();
  EXPECT_GT(available, 0u);
  EXPECT_LT(available, kUnbounded);
}

}  // namespace
}  // namespace vandrel
