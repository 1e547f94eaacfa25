// How much more memory this process can take: what the system can give
// without swapping (MemAvailable in /proc/meminfo), and the room left under
// the limits on the process's address space and data (RLIMIT_AS,
// RLIMIT_DATA) where they are set.
#ifndef VANDREL_BASE_AVAILABLE_MEMORY_H_
#define VANDREL_BASE_AVAILABLE_MEMORY_H_

#include <cstdint>
#include <optional>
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
};

// Returns the least of MemAvailable and the room under each limit that is
// set (0 under a limit already reached); UINT64_MAX when nothing bounds it.
std::uint64_t available_memory(const MemoryFigures& figures);

// Returns available_memory() of this process's figures as the system gives
// them now.
std::uint64_t available_memory();

// Returns the value of the field `name` (e.g. "MemAvailable") in the text of
// /proc/meminfo or /proc/self/status, in bytes (the files count in kB);
// nullopt when the field is missing or its value is not a number.
std::optional<std::uint64_t> proc_field_bytes(std::string_view text,
                                              std::string_view name);

}  // namespace vandrel

#endif  // VANDREL_BASE_AVAILABLE_MEMORY_H_
