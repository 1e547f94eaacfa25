// libcurl, loaded when the first request is sent rather than when the program
// starts: with the 30-odd libraries that it pulls in it costs several times the
// rest of a start-up, which `--help`, a usage error or a file that cannot be
// read need not pay. The curl header comes in here for its types and
// constants; the functions are called through CurlApi, and the handles are
// owned by the RAII types below. This is the only header that includes curl's.
#ifndef VANDREL_HTTP_CURL_LIBRARY_H_
#define VANDREL_HTTP_CURL_LIBRARY_H_

#include <curl/curl.h>

#include <memory>
#include <string>
#include <tl/expected.hpp>

namespace vandrel {

// The libcurl that the client loads, by the name that its header stands for.
inline constexpr const char* kCurlLibrary = "libcurl.so.4";

// The libcurl functions that the client calls.
struct CurlApi {
  decltype(&curl_global_init) global_init;
  decltype(&curl_global_cleanup) global_cleanup;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_reset) easy_reset;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// Returns libcurl's functions, loading the library on the first call; or why
// it could not be loaded, e.g. "libcurl.so.4: cannot open shared object file".
// It is never unloaded: OpenSSL, which libcurl brings, runs exit handlers from
// its own code.
const tl::expected<CurlApi, std::string>& curl_library();

// libcurl's functions, for code that holds a curl handle, which only a loaded
// libcurl can have made.
inline const CurlApi& curl() { return *curl_library(); }

struct CurlEasyDeleter {
  void operator()(CURL* easy) const noexcept { curl().easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl().slist_free_all(list);
  }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Appends `line` to `list`; false when curl is out of memory.
bool append(CurlList& list, const std::string& line);

}  // namespace vandrel

#endif  // VANDREL_HTTP_CURL_LIBRARY_H_
