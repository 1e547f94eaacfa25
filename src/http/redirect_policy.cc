// The redirect rules over Hop, with no I/O of their own.
#include "http/redirect_policy.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "http/basic_auth.h"

namespace vandrel {
namespace {

// Headers that carry the printer's credentials; a redirect to another origin
// drops them.
constexpr std::string_view kCredentialHeaders[] = {
    "x-api-key", "authorization", "proxy-authorization", "cookie"};

bool is_credential(const HttpHeader& header) {
  // Header names are case-insensitive, so "X-Api-Key" has to match the lower-case list.
  return std::any_of(std::begin(kCredentialHeaders),
                     std::end(kCredentialHeaders), [&](std::string_view name) {
                       return equals_ignoring_ascii_case(header.name, name);
                     });
}

}  // namespace

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 ||
         status == 308;
}

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host &&
         effective_port(a) == effective_port(b);
}

void follow_redirect(Hop& hop, long status, Url target) {
  const bool post_to_get =
      (status == 301 || status == 302) && hop.method == HttpMethod::kPost;
  // A GET answered with 303 is left as it is, body pointer included.
  const bool see_other = status == 303 && hop.method != HttpMethod::kGet;
  if (post_to_get || see_other) {
    hop.method = HttpMethod::kGet;
    hop.body = nullptr;
  }
  // This has to come before hop.url is replaced, as hop.url still names the origin that the
  // credentials were meant for.
  if (!same_origin(hop.url, target)) {
    std::erase_if(hop.headers, is_credential);
    hop.authorization.reset();
  }
  // After the reset above, so that the target's own user information survives a change of origin.
  // Without any, a same-origin hop keeps its earlier authorization.
  if (auto authorization = basic_authorization(target))
    hop.authorization = std::move(authorization);
  // Last, because the steps above still read `target`.
  hop.url = std::move(target);
}

}  // namespace vandrel
