// A shared library loaded while the program runs (dlopen), for the heavy
// libraries that only some runs need: loading one at start-up costs every run,
// loading it on first use only the runs that use it.
#ifndef VANDREL_BASE_SHARED_LIBRARY_H_
#define VANDREL_BASE_SHARED_LIBRARY_H_

#include <string>
#include <tl/expected.hpp>

namespace vandrel {

class SharedLibrary {
 public:
  // Loads the library `name`, a file name that the dynamic loader looks for
  // in its usual places (e.g. "libcurl.so.4"), with the libraries it needs.
  // Returns it, or the loader's reason why it could not.
  static tl::expected<SharedLibrary, std::string> open(const char* name);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  // Unloads the library unless another handle still holds it.
  ~SharedLibrary();

  // Returns the function `name` of the library as a `Function`, or null when
  // the library has none.
  template <typename Function>
  Function function(const char* name) const {
    // POSIX guarantees that the address that dlsym gives converts to the
    // function's type.
    return reinterpret_cast<Function>(symbol(name));
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* symbol(const char* name) const;

  void* handle_;
};

}  // namespace vandrel

#endif  // VANDREL_BASE_SHARED_LIBRARY_H_
