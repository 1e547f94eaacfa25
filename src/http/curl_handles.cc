// The URL handle part by part, since curl's own parser is not the URL
// Standard's.
#include "http/curl_handles.h"

#include <utility>

namespace vandrel {

bool append(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

tl::expected<CurlUrl, std::string> curl_url_for(const Url& url) {
  CurlUrl handle(curl_url());
  if (!handle) return tl::unexpected<std::string>("out of memory");
  // The query rides in curl's path part: curl leaves an empty query ("?"
  // alone) out of the absolute form that a proxy is sent, whereas its path
  // part goes out as it is, to a proxy and to the printer alike.
  std::string path_and_query = url.path;
  if (url.query) path_and_query += "?" + *url.query;
  const std::string port = url.port ? std::to_string(*url.port) : "";
  CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_SCHEME, url.scheme.c_str(), 0);
  if (code == CURLUE_OK)
    code = curl_url_set(handle.get(), CURLUPART_HOST, url.host.c_str(), 0);
  // The URL Standard allows "!$&'()*+,;=" and a few more in a domain, curl
  // does not. Taking such a host past curl would need name resolution,
  // no_proxy matching and redirect resolution of our own beside curl's, and
  // no https for it: each one more way for the API key to go astray, for
  // names that are not host names by RFC 1123 to begin with.
  if (code == CURLUE_BAD_HOSTNAME) {
    return tl::unexpected<std::string>(
        "the host cannot be used by the HTTP client, which takes only "
        "letters, digits, \"-\", \".\", \"_\" and \"~\" in a host name");
  }
  if (code == CURLUE_OK && !port.empty())
    code = curl_url_set(handle.get(), CURLUPART_PORT, port.c_str(), 0);
  if (code == CURLUE_OK) {
    code =
        curl_url_set(handle.get(), CURLUPART_PATH, path_and_query.c_str(), 0);
  }
  if (code != CURLUE_OK)
    return tl::unexpected<std::string>(curl_url_strerror(code));
  return handle;
}

}  // namespace vandrel
