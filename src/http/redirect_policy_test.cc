// The redirect rules without a socket: statuses, methods and bodies, and
// which credentials the next request keeps.
#include "http/redirect_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/byte_source.h"

namespace vandrel {
namespace {

// For literals known to parse: the result is dereferenced unchecked.
Url url(const char* text) { return *parse_url(text); }

// Keeps the headers' order, so that comparing with a whole list shows both what was dropped and
// that nothing else was.
std::vector<std::string> header_names(const Hop& hop) {
  std::vector<std::string> names;
  for (const HttpHeader& header : hop.headers) names.push_back(header.name);
  return names;
}

TEST(RedirectPolicyTest, RedirectStatuses) {
  for (const long status : {301, 302, 303, 307, 308})
    EXPECT_TRUE(is_redirect_status(status)) << status;
  // Mostly other 3xx codes, to show that the class of the status alone does not make a redirect.
  for (const long status : {200, 204, 300, 304, 305, 306, 309, 400})
    EXPECT_FALSE(is_redirect_status(status)) << status;
}

TEST(RedirectPolicyTest, MethodAndBodyByStatus) {
  // Declared outside the loop because each Hop holds only a pointer to it.
  const MemoryBytes body("bytes");
  // PUT differs from POST at 301 and 302, where it keeps method and body, but 303 turns both into
  // GET. The last row keeps its body because a 303 changes nothing for a request that is a GET
  // already.
  const struct {
    HttpMethod method;
    long status;
    HttpMethod next;
    bool keeps_body;
  } cases[] = {
      {HttpMethod::kPost, 301, HttpMethod::kGet, false},
      {HttpMethod::kPost, 302, HttpMethod::kGet, false},
      {HttpMethod::kPost, 303, HttpMethod::kGet, false},
      {HttpMethod::kPost, 307, HttpMethod::kPost, true},
      {HttpMethod::kPost, 308, HttpMethod::kPost, true},
      {HttpMethod::kPut, 301, HttpMethod::kPut, true},
      {HttpMethod::kPut, 302, HttpMethod::kPut, true},
      {HttpMethod::kPut, 303, HttpMethod::kGet, false},
      {HttpMethod::kPut, 307, HttpMethod::kPut, true},
      {HttpMethod::kGet, 303, HttpMethod::kGet, true},
  };
  for (const auto& c : cases) {
    Hop hop{c.method, url("http://printer/a"), {}, std::nullopt, &body};
    follow_redirect(hop, c.status, url("http://printer/b"));
    EXPECT_EQ(hop.method, c.next) << c.status;
    EXPECT_EQ(hop.body != nullptr, c.keeps_body) << c.status;
    EXPECT_EQ(hop.url.path, "/b");
  }
}

// The hop is a GET and the status 302 throughout, so the method rules do nothing and the origin
// alone decides the outcome. A default port written out, such as ":80" for http, is still the same
// origin; two names for one machine are not.
TEST(RedirectPolicyTest, CredentialsStayWithTheirOrigin) {
  const struct {
    const char* from;
    const char* to;
    bool same_origin;
  } cases[] = {
      {"http://printer/a", "http://printer/b?x", true},
      {"http://printer/a", "http://printer:80/b", true},
      {"https://printer/a", "https://printer:443/b", true},
      {"http://printer/a", "http://printer:8080/b", false},
      {"http://printer/a", "https://printer/b", false},
      {"http://printer/a", "http://other/b", false},
      {"http://127.0.0.1/a", "http://localhost/b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_origin(url(c.from), url(c.to)), c.same_origin) << c.to;
    // The names are in mixed case to exercise the case-insensitive match, and Content-Type is the
    // one header that is not a credential.
    Hop hop{HttpMethod::kGet,
            url(c.from),
            {{"X-Api-Key", "secret"},
             {"Content-Type", "text/plain"},
             {"Cookie", "a=b"},
             {"PROXY-AUTHORIZATION", "Basic eA=="},
             {"authorization", "Bearer x"}},
            "Basic dTpw",
            nullptr};
    follow_redirect(hop, 302, url(c.to));
    if (c.same_origin) {
      EXPECT_EQ(hop.headers.size(), 5u) << c.to;
      // No target here carries user information, so this value can only be the one the hop started
      // with.
      EXPECT_EQ(hop.authorization, "Basic dTpw") << c.to;
    } else {
      EXPECT_EQ(header_names(hop), std::vector<std::string>{"Content-Type"})
          << c.to;
      EXPECT_EQ(hop.authorization, std::nullopt) << c.to;
    }
  }
}

// The redirect crosses origins, so this also fixes the order inside follow_redirect: were the
// authorization cleared after being taken from the target, it would end up empty here.
TEST(RedirectPolicyTest, UserInformationOfTheTargetAuthorizes) {
  Hop hop{HttpMethod::kGet, url("http://printer/a"), {}, std::nullopt, nullptr};
  follow_redirect(hop, 307, url("http://user:pw@other/b"));
  EXPECT_EQ(hop.authorization, "Basic dXNlcjpwdw==");
  EXPECT_EQ(hop.url.host, "other");
}

}  // namespace
}  // namespace vandrel
