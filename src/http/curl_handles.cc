// The URL handle from a URL that the URL Standard's parser has made.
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
  // Connecting to port 0 fails on every system, after a name lookup; the
  // URL Standard takes it all the same.
  if (url.port == 0) {
    return tl::unexpected<std::string>(
        "the port is 0, which no connection can be made to");
  }
  // The URL Standard allows "!$&'()*+,;=" and a few more in a domain, curl
  // does not. Taking such a host past curl would need name resolution,
  // no_proxy matching and redirect resolution of our own beside curl's, and
  // no https for it: each one more way for the API key to go astray, for
  // names that are not host names by RFC 1123 to begin with.
  CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_SCHEME, url.scheme.c_str(), 0);
  if (code == CURLUE_OK)
    code = curl_url_set(handle.get(), CURLUPART_HOST, url.host.c_str(), 0);
  if (code == CURLUE_BAD_HOSTNAME) {
    return tl::unexpected<std::string>(
        "the host cannot be used by the HTTP client, which takes only "
        "letters, digits, \"-\", \".\", \"_\" and \"~\" in a host name");
  }
  // The whole URL, parsed, in place of the parts: curl lower-cases the hex
  // digits of percent-encoding in a part that it is given, not in a URL
  // that it parses. The request target is set apart (curl_transfer.h);
  // this handle gives the host, the port and the base of a relative
  // redirect.
  if (code == CURLUE_OK) {
    code = curl_url_set(handle.get(), CURLUPART_URL,
                        url.serialize_for_request().c_str(), CURLU_PATH_AS_IS);
  }
  if (code != CURLUE_OK)
    return tl::unexpected<std::string>(curl_url_strerror(code));
  return handle;
}

}  // namespace vandrel
