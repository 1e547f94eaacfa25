// SharedLibrary over dlopen, dlsym and dlclose. Symbols are bound when first
// called (RTLD_LAZY): binding all of them at once costs more than a run calls.
#include "base/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace vandrel {

tl::expected<SharedLibrary, std::string> SharedLibrary::open(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return tl::unexpected(std::string(reason != nullptr ? reason : name));
  }
  return SharedLibrary(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace vandrel
