// Where the module comes from. Its installed path is fixed when the build is
// configured (CMAKE_INSTALL_FULL_LIBDIR/vandrel/libvandrel-icu.so, on Debian
// /usr/lib/<triplet>/vandrel/, the private folder where a package keeps what
// its program alone opens), so that the installed program opens exactly the
// file that its package installed: no search path is consulted, neither the
// dynamic loader's (LD_LIBRARY_PATH, ldconfig's cache, a RUNPATH that would
// also be searched for every library at each start) nor one of the user's.
// Only where no file is there does it look beside the executable, where a
// build tree has the module that it built; VANDREL_ICU_MODULE names another
// file, as the tests do. A set-user-ID or set-group-ID process takes neither:
// a user who can place a file beside a hard link to the program would have it
// run with the program's rights.
#include "text/icu_loader.h"

#include <string>
#include <vector>

#ifdef VANDREL_ICU_LINKED
// The fuzz targets link the module's code into the program itself.
#else
#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#endif

namespace vandrel {
namespace {

struct LoadedModule {
  const IcuModule* module = nullptr;
  IcuModuleFailure failure;  // why `module` is null
};

#ifndef VANDREL_ICU_LINKED
constexpr std::string_view kInstalledPath = VANDREL_ICU_MODULE_PATH;

// The module's path beside the executable, or "" when the system does not
// say where the executable is.
std::string beside_executable() {
  std::string executable(4096, '\0');
  const ssize_t length =
      ::readlink("/proc/self/exe", executable.data(), executable.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= executable.size())
    return "";
  executable.resize(static_cast<std::size_t>(length));
  const std::size_t folder_end = executable.rfind('/');
  if (folder_end == std::string::npos) return "";
  return executable.substr(0, folder_end + 1) +
         std::string(kInstalledPath.substr(kInstalledPath.rfind('/') + 1));
}

// The files to try, in order.
std::vector<std::string> module_paths() {
  if (const char* named = secure_getenv("VANDREL_ICU_MODULE");
      named != nullptr && *named != '\0')
    return {named};
  std::vector<std::string> paths = {std::string(kInstalledPath)};
  if (::getauxval(AT_SECURE) == 0) {
    std::string beside = beside_executable();
    if (!beside.empty() && beside != paths.front())
      paths.push_back(std::move(beside));
  }
  return paths;
}

// Whether `path` names no file at all (rather than one that cannot be read,
// which the loader then tells).
bool no_file_at(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) != 0 &&
         (errno == ENOENT || errno == ENOTDIR);
}

LoadedModule open_module(const std::string& path, IcuModuleFailure failure) {
  failure.kind = IcuModuleFailure::Kind::kUnusable;
  // RTLD_LOCAL: the module's symbols (and ICU's) stay out of the program's
  // namespace; the table is reached through the one entry point.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    failure.detail = dlerror();
    return {nullptr, std::move(failure)};
  }
  void* entry = dlsym(handle, kIcuModuleEntry);
  if (entry == nullptr) {
    failure.detail = dlerror();
    dlclose(handle);
    return {nullptr, std::move(failure)};
  }
  const IcuModule* module = reinterpret_cast<IcuModuleEntry>(entry)();
  if (module == nullptr || module->version != kIcuModuleVersion ||
      module->size != sizeof(IcuModule)) {
    dlclose(handle);
    failure.detail = path + " is from another build of vandrel";
    return {nullptr, std::move(failure)};
  }
  // Never closed: converters and the UTS #46 processor live in it until the
  // program ends.
  return {module, {}};
}
#endif

LoadedModule load_module() {
#ifdef VANDREL_ICU_LINKED
  return {vandrel_icu_module_v1(), {}};
#else
  IcuModuleFailure failure;
  for (std::string& path : module_paths()) {
    failure.paths.push_back(path);
    if (!no_file_at(path)) return open_module(path, std::move(failure));
  }
  return {nullptr, std::move(failure)};
#endif
}

}  // namespace

tl::expected<const IcuModule*, const IcuModuleFailure*> icu_module() {
  static const LoadedModule loaded = load_module();
  if (loaded.module == nullptr)
    return tl::unexpected<const IcuModuleFailure*>(&loaded.failure);
  return loaded.module;
}

}  // namespace vandrel
