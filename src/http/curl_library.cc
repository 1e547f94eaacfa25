// Loading libcurl and resolving its functions, as text/icu_library.cc does
// for ICU.
#include "http/curl_library.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "base/shared_library.h"

namespace vandrel {
namespace {

// Either `library` is engaged and `api` holds the functions, or `library` is empty and `api` holds
// the reason. The pointers are good only while the library stays loaded, so the two are kept
// together.
struct LoadedCurl {
  std::optional<SharedLibrary> library;  // held for the rest of the process
  tl::expected<CurlApi, std::string> api;
};

LoadedCurl load_curl() {
  auto library = SharedLibrary::open(kCurlLibrary);
  if (!library)
    return {std::nullopt, tl::unexpected(std::move(library.error()))};
  CurlApi api{};
  std::string missing;
  // The symbol's type comes from the CurlApi field passed in, so a name paired with the wrong
  // field still compiles.
  const auto resolve = [&](const char* name, auto& function) {
    function =
        library->function<std::remove_reference_t<decltype(function)>>(name);
    if (function == nullptr) missing = name;
    return function != nullptr;
  };
  // The chain stops at the first name not found, which `missing` then holds; a partly filled `api`
  // is never returned.
  if (resolve("curl_global_init", api.global_init) &&
      resolve("curl_global_cleanup", api.global_cleanup) &&
      resolve("curl_easy_init", api.easy_init) &&
      resolve("curl_easy_cleanup", api.easy_cleanup) &&
      resolve("curl_easy_reset", api.easy_reset) &&
      resolve("curl_easy_setopt", api.easy_setopt) &&
      resolve("curl_easy_perform", api.easy_perform) &&
      resolve("curl_easy_getinfo", api.easy_getinfo) &&
      resolve("curl_easy_strerror", api.easy_strerror) &&
      resolve("curl_slist_append", api.slist_append) &&
      resolve("curl_slist_free_all", api.slist_free_all)) {
    return {std::move(*library), api};
  }
  return {std::nullopt,
          tl::unexpected(std::string(kCurlLibrary) + " has no " + missing)};
}

}  // namespace

// A failed load is kept as well: later calls return the same error without trying again.
const tl::expected<CurlApi, std::string>& curl_library() {
  // Never destroyed, so never unloaded.
  static const LoadedCurl* const loaded = new LoadedCurl(load_curl());
  return loaded->api;
}

bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl().slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  // For a non-empty list `grown` is the head already owned, so reset() without this release would
  // free the list it is about to hold.
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

}  // namespace vandrel
