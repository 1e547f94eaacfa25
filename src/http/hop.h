// One request of a redirect chain: what goes out at one step of an exchange,
// from the caller's request to each address that a redirect leads to.
#ifndef VANDREL_HTTP_HOP_H_
#define VANDREL_HTTP_HOP_H_

#include <optional>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "http/message.h"
#include "url/url.h"

namespace vandrel {

struct Hop {
  HttpMethod method = HttpMethod::kGet;
  Url url;
  std::vector<HttpHeader> headers;  // the caller's, in their order
  // "Basic ..." from the user information of the address, which never goes
  // out as part of the URL.
  std::optional<std::string> authorization;
  const ByteSource* body = nullptr;  // the caller's bytes, or none
};

}  // namespace vandrel

#endif  // VANDREL_HTTP_HOP_H_
