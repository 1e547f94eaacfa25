// Where the module comes from. Its path is fixed when the build is configured
// (CMAKE_INSTALL_FULL_LIBDIR/vandrel/libvandrel-icu.so, on Debian
// /usr/lib/<triplet>/vandrel/, the private folder where a package keeps what
// its program alone opens), so that the installed program opens exactly the
// file that its package installed: no search path is consulted, neither the
// dynamic loader's (LD_LIBRARY_PATH, ldconfig's cache, a RUNPATH that would
// also be searched for every library at each start) nor one relative to the
// executable, which buys nothing where the prefix is fixed and would not fit a
// build tree's layout anyway. A build tree is not installed: its tests name the
// module that the build made in VANDREL_ICU_MODULE, which secure_getenv
// ignores in a set-user-ID or set-group-ID process.
#include "text/icu_loader.h"

#include <string>

#ifdef VANDREL_ICU_LINKED
// The fuzz targets link the module's code into the program itself.
#else
#include <dlfcn.h>

#include <cstdlib>
#endif

namespace vandrel {
namespace {

struct LoadedModule {
  const IcuModule* module = nullptr;
  std::string failure;  // why `module` is null
};

LoadedModule load_module() {
#ifdef VANDREL_ICU_LINKED
  return {vandrel_icu_module_v1(), {}};
#else
  const char* path = secure_getenv("VANDREL_ICU_MODULE");
  if (path == nullptr || *path == '\0') path = VANDREL_ICU_MODULE_PATH;
  const std::string prefix = "the ICU module could not be loaded: ";
  // RTLD_LOCAL: the module's symbols (and ICU's) stay out of the program's
  // namespace; the table is reached through the one entry point.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {nullptr, prefix + dlerror()};
  void* entry = dlsym(handle, kIcuModuleEntry);
  if (entry == nullptr) {
    LoadedModule failed{nullptr, prefix + dlerror()};
    dlclose(handle);
    return failed;
  }
  const IcuModule* module = reinterpret_cast<IcuModuleEntry>(entry)();
  if (module == nullptr || module->version != kIcuModuleVersion ||
      module->size != sizeof(IcuModule)) {
    dlclose(handle);
    return {nullptr, prefix + path + " is from another build of vandrel"};
  }
  // Never closed: converters and the UTS #46 processor live in it until the
  // program ends.
  return {module, {}};
#endif
}

}  // namespace

tl::expected<const IcuModule*, std::string_view> icu_module() {
  static const LoadedModule loaded = load_module();
  if (loaded.module == nullptr)
    return tl::unexpected<std::string_view>(loaded.failure);
  return loaded.module;
}

}  // namespace vandrel
