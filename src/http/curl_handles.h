// Move-only owners of libcurl's handles (easy, multi, header list, URL) whose
// deleters cannot fail, and the URL handle built from our own Url.
#ifndef VANDREL_HTTP_CURL_HANDLES_H_
#define VANDREL_HTTP_CURL_HANDLES_H_

#include <curl/curl.h>

#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "url/url.h"

namespace vandrel {

struct CurlEasyDeleter {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const noexcept {
    curl_slist_free_all(list);
  }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

struct CurlUrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// Appends `line` to `list`. Returns false, leaving `list` as it was, when curl
// is out of memory.
bool append(CurlList& list, const std::string& line);

// `url` as curl takes it, without its user information and fragment.
// Returns why curl cannot take it: a host that curl refuses, or port 0.
tl::expected<CurlUrl, std::string> curl_url_for(const Url& url);

}  // namespace vandrel

#endif  // VANDREL_HTTP_CURL_HANDLES_H_
