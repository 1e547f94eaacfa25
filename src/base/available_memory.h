// How much more memory this process can take: what the system can give
// without swapping (MemAvailable in /proc/meminfo), the room left under the
// memory limits of its cgroup and the cgroups above it (where file cache that
// the kernel reclaims counts as room, as it does in MemAvailable), and the
// room under the limits on its address space and data (RLIMIT_AS,
// RLIMIT_DATA) where they are set.
#ifndef VANDREL_BASE_AVAILABLE_MEMORY_H_
#define VANDREL_BASE_AVAILABLE_MEMORY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel {

// The figures that bound the memory of the process, in bytes; nullopt where
// the system gives none (no limit set, no /proc).
struct MemoryFigures {
  std::optional<std::uint64_t> mem_available;
  std::optional<std::uint64_t> address_space_limit;  // soft RLIMIT_AS
  std::uint64_t address_space_used = 0;              // VmSize
  std::optional<std::uint64_t> data_limit;           // soft RLIMIT_DATA
  std::uint64_t data_used = 0;                       // VmData
  std::optional<std::uint64_t> cgroup_room;          // cgroup_memory_room()
};

// Returns the least of MemAvailable and the room under each limit that is
// set (0 under a limit already reached); UINT64_MAX when nothing bounds it.
std::uint64_t available_memory(const MemoryFigures& figures);

// Returns available_memory() of this process's figures as the system gives
// them now.
std::uint64_t available_memory();

// Returns the least room under the memory limits of the cgroup named for this
// process in `proc_self_cgroup` (the text of /proc/self/cgroup) and of each
// cgroup above it, in the cgroup file systems mounted at `root`
// (/sys/fs/cgroup): memory.max less memory.current in the unified hierarchy
// (the line "0::PATH"), memory.limit_in_bytes less memory.usage_in_bytes in a
// version 1 memory hierarchy (root/memory); less, in either, the inactive
// file cache that memory.stat counts (inactive_file, and version 1's
// total_inactive_file, which counts the cgroups below too), which the kernel
// reclaims before it enforces the limit. nullopt where no limit is set or
// none can be read.
std::optional<std::uint64_t> cgroup_memory_room(
    std::string_view proc_self_cgroup, const std::string& root);

// Returns the value of the field `name` (e.g. "MemAvailable") in the text of
// /proc/meminfo or /proc/self/status, in bytes (the files count in kB);
// nullopt when the field is missing or its value is not a number.
std::optional<std::uint64_t> proc_field_bytes(std::string_view text,
                                              std::string_view name);

}  // namespace vandrel

#endif  // VANDREL_BASE_AVAILABLE_MEMORY_H_
