// available_memory: /proc/meminfo, /proc/self/status, the cgroup files and
// getrlimit.
#include "base/available_memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>

#include "base/ascii.h"

namespace vandrel {
namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

// The start of the text of a /proc file (the fields read here come early in
// it); empty when it cannot be read.
std::string read_proc_file(const char* path) {
  std::string text(16 * 1024, '\0');
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t used = 0;
  while (used < text.size()) {
    const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  text.resize(used);
  return text;
}

// The soft limit on `resource`; nullopt when there is none.
std::optional<std::uint64_t> soft_limit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t room_under(const std::optional<std::uint64_t>& limit,
                         std::uint64_t used) {
  if (!limit) return kUnbounded;
  return *limit > used ? *limit - used : 0;
}

// The decimal number that `text` holds and then `end`; nullopt for anything
// else.
std::optional<std::uint64_t> number_then(std::string_view text,
                                         std::string_view end) {
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && is_ascii_digit(text[digits]); ++digits) {
    const auto digit = static_cast<std::uint64_t>(text[digits] - '0');
    if (value > (kUnbounded - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (digits == 0 || text.substr(digits) != end) return std::nullopt;
  return value;
}

// The number that a cgroup file holds, such as "536870912\n"; nullopt for
// "max" (no limit), a missing file or anything else.
std::optional<std::uint64_t> cgroup_number(const std::string& path) {
  return number_then(read_proc_file(path.c_str()), "\n");
}

// The value of the line "NAME VALUE" of a cgroup's memory.stat file; nullopt
// when there is none or it is not a number.
std::optional<std::uint64_t> stat_field(std::string_view text,
                                        std::string_view name) {
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = std::min(text.find('\n', line), text.size());
    const std::string_view entry = text.substr(line, end - line);
    line = end + 1;
    if (entry.size() > name.size() && entry.starts_with(name) &&
        entry[name.size()] == ' ')
      return number_then(entry.substr(name.size() + 1), "");
  }
  return std::nullopt;
}

// The files of a cgroup that say how much memory it may use, how much it
// uses, and how much of that is file cache that the kernel reclaims before
// the limit is enforced: memory.stat's field of the inactive file pages.
struct CgroupFiles {
  const char* limit;
  const char* used;
  const char* reclaimable;  // the field of memory.stat
};
constexpr CgroupFiles kUnified = {"/memory.max", "/memory.current",
                                  "inactive_file"};
// Version 1 counts the cgroups below in usage_in_bytes, and in the
// "total_" fields of memory.stat.
constexpr CgroupFiles kVersion1 = {
    "/memory.limit_in_bytes", "/memory.usage_in_bytes", "total_inactive_file"};

// The least room under the limit of `files` less what is used of it, less
// the file cache that can be reclaimed, in the folder `folder` and each one
// above it up to `root`.
std::optional<std::uint64_t> room_up_to(const std::string& root,
                                        std::string_view path,
                                        const CgroupFiles& files) {
  std::optional<std::uint64_t> least;
  for (;;) {
    const std::string folder = root + std::string(path);
    const std::optional<std::uint64_t> bound =
        cgroup_number(folder + files.limit);
    if (bound) {
      const std::uint64_t used = cgroup_number(folder + files.used).value_or(0);
      const std::uint64_t reclaimable =
          stat_field(read_proc_file((folder + "/memory.stat").c_str()),
                     files.reclaimable)
              .value_or(0);
      const std::uint64_t room =
          room_under(bound, used - std::min(used, reclaimable));
      least = std::min(least.value_or(kUnbounded), room);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return least;
    path = path.substr(0, slash);
  }
}

}  // namespace

std::optional<std::uint64_t> cgroup_memory_room(
    std::string_view proc_self_cgroup, const std::string& root) {
  std::optional<std::uint64_t> least;
  const auto take = [&least](std::optional<std::uint64_t> room) {
    if (room) least = std::min(least.value_or(kUnbounded), *room);
  };
  // Lines of the form "ID:CONTROLLERS:PATH", PATH from the root of the
  // hierarchy ("0::/user.slice/session-2.scope"). A process in a cgroup
  // outside its cgroup namespace sees a PATH that climbs ("/../x"): its
  // limits are not to be found under `root`.
  for (std::size_t line = 0; line < proc_self_cgroup.size();) {
    const std::size_t end =
        std::min(proc_self_cgroup.find('\n', line), proc_self_cgroup.size());
    const std::string_view entry = proc_self_cgroup.substr(line, end - line);
    line = end + 1;
    const std::size_t first = entry.find(':');
    const std::size_t second = entry.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
      continue;
    const std::string_view id = entry.substr(0, first);
    const std::string_view controllers =
        entry.substr(first + 1, second - first - 1);
    std::string_view path = entry.substr(second + 1);
    if (!path.starts_with('/') || path.find("/..") != std::string_view::npos)
      continue;
    if (path == "/") path = "";
    if (id == "0" && controllers.empty()) {
      take(room_up_to(root, path, kUnified));
    } else if (("," + std::string(controllers) + ",").find(",memory,") !=
               std::string::npos) {
      take(room_up_to(root + "/memory", path, kVersion1));
    }
  }
  return least;
}

std::uint64_t available_memory(const MemoryFigures& figures) {
  return std::min(
      {figures.mem_available.value_or(kUnbounded),
       figures.cgroup_room.value_or(kUnbounded),
       room_under(figures.address_space_limit, figures.address_space_used),
       room_under(figures.data_limit, figures.data_used)});
}

std::uint64_t available_memory() {
  MemoryFigures figures;
  figures.mem_available =
      proc_field_bytes(read_proc_file("/proc/meminfo"), "MemAvailable");
  figures.cgroup_room =
      cgroup_memory_room(read_proc_file("/proc/self/cgroup"), "/sys/fs/cgroup");
  figures.address_space_limit = soft_limit(RLIMIT_AS);
  figures.data_limit = soft_limit(RLIMIT_DATA);
  if (figures.address_space_limit || figures.data_limit) {
    const std::string status = read_proc_file("/proc/self/status");
    figures.address_space_used = proc_field_bytes(status, "VmSize").value_or(0);
    figures.data_used = proc_field_bytes(status, "VmData").value_or(0);
  }
  return available_memory(figures);
}

std::optional<std::uint64_t> proc_field_bytes(std::string_view text,
                                              std::string_view name) {
  // Lines of the form "MemAvailable:   8123456 kB".
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = std::min(text.find('\n', line), text.size());
    std::string_view rest = text.substr(line, end - line);
    line = end + 1;
    if (!rest.starts_with(name) || rest.substr(name.size(), 1) != ":") continue;
    rest.remove_prefix(name.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
      rest.remove_prefix(1);
    if (rest.empty() || !is_ascii_digit(rest.front())) return std::nullopt;
    std::uint64_t kib = 0;
    for (; !rest.empty() && is_ascii_digit(rest.front());
         rest.remove_prefix(1)) {
      const auto digit = static_cast<std::uint64_t>(rest.front() - '0');
      if (kib > (kUnbounded / 1024 - digit) / 10) return std::nullopt;
      kib = kib * 10 + digit;
    }
    return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace vandrel
